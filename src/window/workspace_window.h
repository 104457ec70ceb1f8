// The window that shows the launcher and the workspace: "main" and every popup.
#pragma once

#include <string>

#include "platform/app/app_handle.h"
#include "platform/app/window_builder.h"

namespace korvana {

// Logical pixels.
inline constexpr double kWorkspaceInnerWidth = 1280;
inline constexpr double kWorkspaceInnerHeight = 820;
inline constexpr double kWorkspaceMinInnerWidth = 400;
inline constexpr double kWorkspaceMinInnerHeight = 500;

// A builder for a workspace window, not yet built: the product name as title, its sizes, the
// notification shim for the active workspace (none without one) and the window's handlers.
[[nodiscard]] platform::WindowBuilder build_workspace_window(const platform::AppHandle& app,
                                                             std::string label,
                                                             platform::WebviewUrl url);

}  // namespace korvana
