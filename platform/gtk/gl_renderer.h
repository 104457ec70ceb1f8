// The GL renderer the web engine would draw with on this display, and the engine's
// hardware-acceleration policy chosen from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/acceleration_policy.h"

namespace platform::gtk {

// GL_RENDERER of an OpenGL ES context made through EGL on the default display ("llvmpipe (LLVM
// 15.0.6, 256 bits)", "Mesa Intel(R) UHD Graphics 620", ...); none when the display offers no
// GL. Loads the GL driver, which the engine loads anyway when its first web view is built.
[[nodiscard]] std::optional<std::string> probe_gl_renderer();

// The extensions of each EGL device, listed without loading a GL driver; none when EGL cannot
// list its devices.
[[nodiscard]] std::optional<std::vector<std::string>> egl_device_extensions();

// Reads WEBKIT_DISABLE_COMPOSITING_MODE and, when that leaves the choice open, the EGL devices,
// then the GL renderer. Once per start, before the first web view.
[[nodiscard]] Acceleration decide_acceleration();

}  // namespace platform::gtk
