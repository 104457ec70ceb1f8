/*
 * Maps the desktop's tray host state to where "main" goes. It is hidden when a host is present or
 * not yet known, and iconified when none is. Whenever the host later disappears while the window
 * is hidden, it is brought back iconified.
 */
#include "src/tray/tray_host.h"

#include <string>

#include "platform/tray/tray.h"
#include "src/app/lifecycle.h"

namespace korvana {

namespace {

using platform::tray::HostState;

}  // namespace

bool tray_icon_seen(const platform::AppHandle& app) {
  return platform::tray::tray_host_state(app) == HostState::Present;
}

void put_main_away_at_start(const platform::AppHandle& app, const platform::Window& main) {
  if (platform::tray::tray_host_state(app) == HostState::Absent) {
    (void)main.minimize();
  } else {
    (void)main.hide();
  }
}

void keep_main_reachable(const platform::AppHandle& app) {
  platform::tray::on_tray_host_change(app, [](platform::AppHandle handle, HostState state) {
    if (state != HostState::Absent) {
      return;
    }
    const auto main = handle.get_window(std::string(kMainLabel));
    // An unreadable visibility counts as visible, so the window is left alone then.
    if (main && !main->is_visible().value_or(true)) {
      // Iconified before it is shown, so it goes straight to the taskbar.
      (void)main->minimize();
      (void)main->show();
    }
  });
}

}  // namespace korvana
