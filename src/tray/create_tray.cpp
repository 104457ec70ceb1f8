/*
 * Builds the tray icon with its fixed menu. The two check marks start from the stored
 * close-to-tray setting and the desktop's current login-start state. Menu and icon events go to
 * the handlers in tray_events. A left click does not open the menu, so that handler can bring
 * "main" forward instead.
 */
#include "src/tray/create_tray.h"

#include <string>

#include "platform/app/fatal.h"
#include "platform/autostart/autostart.h"
#include "src/app/app_state.h"
#include "src/app/lifecycle.h"
#include "src/tray/tray_events.h"
#include "src/tray/tray_ids.h"

namespace korvana {

std::vector<platform::tray::MenuEntry> tray_menu(bool close_to_tray, bool autostart) {
  using platform::tray::CheckItem;
  using platform::tray::Item;
  using platform::tray::Separator;
  // These item ids must match the constants on_tray_menu_event compares against, or a click does
  // nothing.
  return {
      Item{std::string(kOpenItem), "Open " + std::string(kProductName)},
      Item{std::string(kChangeWorkspaceItem), "Change workspace\u2026"},
      Separator{},
      CheckItem{std::string(kCloseToTrayItem), "Keep running when the window is closed",
                close_to_tray},
      CheckItem{std::string(kAutostartItem), "Start at login", autostart},
      Separator{},
      Item{std::string(kQuitItem), "Quit"},
  };
}

platform::Result<void> create_tray(const platform::AppHandle& app) {
  // The settings lock is a temporary here, released at the end of this statement before the tray
  // is built.
  const bool close_to_tray = app.state<AppState>().settings.lock()->closeToTray;
  const bool autostart =
      platform::autostart::is_enabled(app.state<platform::autostart::LoginStart>())
          .value_or(false);
  const auto& icon = app.default_window_icon();
  if (!icon) {
    platform::fatal("bundle icon");
  }
  auto built = platform::tray::build_tray_icon(
      app,
      platform::tray::TrayIconOptions{
          .id = std::string(kTrayId),
          .icon = *icon,
          .tooltip = std::string(kProductName),
          .menu = tray_menu(close_to_tray, autostart),
          .menu_on_left_click = false,
      },
      platform::tray::TrayIconHandlers{.on_menu_event = on_tray_menu_event,
                                       .on_icon_event = on_tray_icon_event});
  if (!built) {
    return std::unexpected(built.error());
  }
  return {};
}

}  // namespace korvana
