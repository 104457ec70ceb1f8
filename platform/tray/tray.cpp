/*
 * Gives the public tray calls, each forwarding to the application's core or its runtime. The icon
 * handle's methods first check that the core still has an icon with this id. Otherwise they return
 * the core's missing-icon error, so the runtime is only asked about icons the core knows.
 */
#include "platform/tray/tray.h"

#include <utility>

#include "platform/app/app_core.h"

namespace platform::tray {

Result<TrayIcon> build_tray_icon(const AppHandle& app, TrayIconOptions options,
                                 TrayIconHandlers handlers) {
  return app.core()->build_tray_icon(std::move(options), std::move(handlers));
}

HostState tray_host_state(const AppHandle& app) { return app.core()->runtime().tray_host_state(); }

// The handler goes to the core, not to the runtime.
void on_tray_host_change(const AppHandle& app, HostStateHandler handler) {
  app.core()->listen_tray_host(std::move(handler));
}

Result<void> TrayIcon::set_tooltip(const std::string& text) const {
  if (!core_->has_tray_icon(id_)) {
    return std::unexpected(detail::AppCore::missing_tray_icon(id_));
  }
  return core_->runtime().set_tray_tooltip(id_, text);
}

Result<bool> TrayIcon::is_checked(std::string_view item_id) const {
  if (!core_->has_tray_icon(id_)) {
    return std::unexpected(detail::AppCore::missing_tray_icon(id_));
  }
  return core_->runtime().tray_item_checked(id_, item_id);
}

Result<void> TrayIcon::set_checked(std::string_view item_id, bool checked) const {
  if (!core_->has_tray_icon(id_)) {
    return std::unexpected(detail::AppCore::missing_tray_icon(id_));
  }
  return core_->runtime().set_tray_item_checked(id_, item_id, checked);
}

}  // namespace platform::tray
