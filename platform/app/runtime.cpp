#include "platform/app/runtime.h"

namespace platform {

// A runtime without descriptor watches (one whose hand-over uses a window, say) refuses them.
Result<WatchId> Runtime::watch_input(int /*fd*/, std::function<bool()> /*on_input*/) {
  return std::unexpected(std::string("this runtime does not watch descriptors"));
}

void Runtime::unwatch(WatchId /*id*/) {}

}  // namespace platform
