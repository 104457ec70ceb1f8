// The GTK 3 + WebKitGTK 4.1 runtime on X11. This header names no GTK type, so the program's
// entry can pick the runtime without including GTK.
#pragma once

#include <memory>

#include "platform/app/runtime.h"

namespace platform::gtk {

// Calls gtk_init; the calling thread must be the main thread, which becomes the UI thread.
[[nodiscard]] std::unique_ptr<Runtime> make_runtime();

}  // namespace platform::gtk
