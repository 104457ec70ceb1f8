#include "src/tray/tray_events.h"

#include <optional>
#include <string_view>
#include <variant>

#include "platform/autostart/autostart.h"
#include "src/app/app_state.h"
#include "src/app/lifecycle.h"
#include "src/app/main_window.h"
#include "src/settings/settings_store.h"
#include "src/setup/config_folder.h"
#include "src/tray/tray_host.h"
#include "src/tray/tray_ids.h"

namespace korvana {

namespace {

constexpr std::string_view kSetupQuery = "setup=1";

// The item's mark as the menu shows it; none when it cannot be read.
std::optional<bool> check_mark(const platform::AppHandle& app, std::string_view item_id) {
  const auto icon = app.tray_by_id(std::string(kTrayId));
  if (!icon) {
    return std::nullopt;
  }
  const auto mark = icon->is_checked(item_id);
  return mark ? std::optional(*mark) : std::nullopt;
}

void change_workspace(const platform::AppHandle& app) {
  if (auto main = show_main_window(app)) {
    (void)main->navigate(launcher_url(kSetupQuery).href());
  }
}

// The click has already inverted the mark; without a readable mark the stored value flips.
void switch_close_to_tray(const platform::AppHandle& app) {
  auto settings = app.state<AppState>().settings.lock();
  settings->closeToTray = check_mark(app, kCloseToTrayItem).value_or(!settings->closeToTray);
  // Saved under the lock, so it never interleaves with "set_workspace"'s write.
  (void)save_settings(config_folder(app), *settings);
}

void switch_autostart(const platform::AppHandle& app) {
  const auto& login_start = app.state<platform::autostart::LoginStart>();
  (void)(check_mark(app, kAutostartItem).value_or(false)
             ? platform::autostart::enable(login_start)
             : platform::autostart::disable(login_start));
  // The mark shows what the desktop holds now, also when switching failed.
  if (const auto icon = app.tray_by_id(std::string(kTrayId))) {
    (void)icon->set_checked(kAutostartItem,
                            platform::autostart::is_enabled(login_start).value_or(false));
  }
}

}  // namespace

void on_tray_menu_event(platform::AppHandle app, const std::string& item_id) {
  if (item_id == kOpenItem) {
    (void)show_main_window(app);
  } else if (item_id == kChangeWorkspaceItem) {
    change_workspace(app);
  } else if (item_id == kCloseToTrayItem) {
    switch_close_to_tray(app);
  } else if (item_id == kAutostartItem) {
    switch_autostart(app);
  } else if (item_id == kQuitItem) {
    exit_app(app, 0);
  }
}

void on_tray_icon_event(platform::AppHandle app, const platform::tray::IconEvent& event) {
  using platform::tray::ButtonState;
  using platform::tray::Click;
  using platform::tray::MouseButton;
  const auto* click = std::get_if<Click>(&event);
  if (click != nullptr && click->button == MouseButton::Left && click->state == ButtonState::Up) {
    (void)show_main_window(app);
  }
}

void close_main_to_tray(const platform::AppHandle& app, const platform::Window& window,
                        platform::WindowEvent& event) {
  auto* close = std::get_if<platform::CloseRequested>(&event);
  if (close == nullptr || !is_main_label(window.label())) {
    return;
  }
  const bool close_to_tray = app.state<AppState>().settings.lock()->closeToTray;
  // Without a tray host nothing could bring "main" back: it closes as with close-to-tray off.
  if (close_to_tray && tray_icon_seen(app)) {
    close->prevent_close();
    (void)window.hide();
  }
}

}  // namespace korvana
