// The page commands the dispatcher knows.
#pragma once

#include <string_view>

namespace korvana {

inline constexpr std::string_view kGetLaunchCommand = "get_launch";
inline constexpr std::string_view kSetWorkspaceCommand = "set_workspace";
inline constexpr std::string_view kNotifyCommand = "notify";

}  // namespace korvana
