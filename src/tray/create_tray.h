// The tray icon "tray" and its menu, built by the setup hook as its last step.
#pragma once

#include <string>
#include <vector>

#include "platform/app/app_handle.h"
#include "platform/app/result.h"
#include "platform/tray/tray.h"

namespace korvana {

// The menu in its order, with the two check items' first marks.
[[nodiscard]] std::vector<platform::tray::MenuEntry> tray_menu(bool close_to_tray, bool autostart);

// Reads close-to-tray and login start for the marks, then builds the icon with the application's
// default window icon; an application without one is fatal ("bundle icon").
[[nodiscard]] platform::Result<void> create_tray(const platform::AppHandle& app);

}  // namespace korvana
