// The switch that starts the program with its window hidden (iconified while no tray host shows
// the icon).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvana {

inline constexpr std::string_view kMinimizedFlag = "--minimized";

// True when any argument, the program path included, is exactly "--minimized".
[[nodiscard]] bool has_minimized_flag(const std::vector<std::string>& arguments);

}  // namespace korvana
