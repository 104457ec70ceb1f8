// Keeps C++ exceptions from crossing a GLib signal or source callback.
#pragma once

#include <exception>
#include <utility>

#include "platform/app/fatal.h"

namespace platform::gtk {

// Runs `body`; an exception escaping a handler is an impossible state, so it ends the process
// through the fail-fast instead of unwinding into C code.
template <class F>
auto guard_callback(const char* where, F&& body) noexcept -> decltype(body()) {
  try {
    return std::forward<F>(body)();
  } catch (const std::exception& error) {
    fatal_joined({"unexpected failure in ", where, ": ", error.what()});
  } catch (...) {
    fatal_joined({"unexpected failure in ", where});
  }
}

}  // namespace platform::gtk
