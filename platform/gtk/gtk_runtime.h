// The GTK 3 + WebKitGTK 4.1 runtime on X11. This header names no GTK type, so the program's
// entry can pick the runtime without including GTK.
#pragma once

#include <memory>

#include "platform/app/runtime.h"

namespace platform::gtk {

// The display is opened (gtk_init) when the runtime is initialised, after the facilities, so a
// second start that hands over never connects. Call from the main thread: it becomes the UI thread.
[[nodiscard]] std::unique_ptr<Runtime> make_runtime();

}  // namespace platform::gtk
