// What the tray's menu items and icon clicks do, and the close rule of "main".
#pragma once

#include <string>

#include "platform/app/app_handle.h"
#include "platform/app/window.h"
#include "platform/app/window_event.h"
#include "platform/tray/tray.h"

namespace korvana {

// By item id: "open", "change_workspace" (the launcher's setup screen), "close_to_tray" (stored
// and saved at once), "autostart" (switched, then the mark shows what the desktop now holds),
// "quit" (exit code 0); any other id does nothing.
void on_tray_menu_event(platform::AppHandle app, const std::string& item_id);

// The left button's release brings "main" to the front; every other event is ignored.
void on_tray_icon_event(platform::AppHandle app, const platform::tray::IconEvent& event);

// A close request of "main" hides it instead while close-to-tray is on and a tray host shows the
// icon; other windows and events pass untouched.
void close_main_to_tray(const platform::AppHandle& app, const platform::Window& window,
                        platform::WindowEvent& event);

}  // namespace korvana
