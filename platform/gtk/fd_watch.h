// Descriptors serviced by the GLib main loop on the UI thread.
#pragma once

#include <functional>

#include "platform/app/runtime.h"

namespace platform::gtk {

// Calls `on_input` from the default main context whenever `fd` is readable, hung up or in error,
// until it returns false or the watch is removed. Needs no display.
[[nodiscard]] WatchId add_fd_watch(int fd, std::function<bool()> on_input);
void remove_fd_watch(WatchId id);

}  // namespace platform::gtk
