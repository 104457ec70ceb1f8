// The page commands the dispatcher knows.
#pragma once

#include <string_view>

namespace korvana {

inline constexpr std::string_view kGetLaunchCommand = "get_launch";
inline constexpr std::string_view kSetWorkspaceCommand = "set_workspace";

}  // namespace korvana
