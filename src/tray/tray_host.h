// What the desktop's tray host means for "main": without one the icon cannot be seen, so "main"
// never hides into it; it is iconified instead, or closed as with close-to-tray off.
#pragma once

#include "platform/app/app_handle.h"
#include "platform/app/window.h"

namespace korvana {

// True while a tray host shows the icon; false while none does or the desktop has not answered.
[[nodiscard]] bool tray_icon_seen(const platform::AppHandle& app);

// "--minimized": hides "main" where the icon is, or may yet turn out to be, seen; iconifies it
// where no tray host is. Failures are ignored: a window left visible loses only a convenience.
void put_main_away_at_start(const platform::AppHandle& app, const platform::Window& main);

// From now on, whenever the desktop reports no tray host, a hidden "main" comes back iconified.
void keep_main_reachable(const platform::AppHandle& app);

}  // namespace korvana
