// The tray icon's id and its menu items' ids.
#pragma once

#include <string_view>

namespace korvana {

inline constexpr std::string_view kTrayId = "tray";

inline constexpr std::string_view kOpenItem = "open";
inline constexpr std::string_view kChangeWorkspaceItem = "change_workspace";
inline constexpr std::string_view kCloseToTrayItem = "close_to_tray";
inline constexpr std::string_view kAutostartItem = "autostart";
inline constexpr std::string_view kQuitItem = "quit";

}  // namespace korvana
