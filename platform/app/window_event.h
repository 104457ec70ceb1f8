// Events of a window, delivered on the UI thread to every window-event handler.
#pragma once

#include <cstdint>
#include <variant>

namespace platform {

struct CloseRequested {
  bool prevented = false;
  // Keeps the window open; the handler decides what to do instead (for instance hide it).
  void prevent_close() { prevented = true; }
};
struct Destroyed {};
struct Focused {
  bool focused = false;
};
// The window's new position on the screen, in physical pixels.
struct Moved {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
// The window's new inner size, in physical pixels.
struct Resized {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

using WindowEvent = std::variant<CloseRequested, Destroyed, Focused, Moved, Resized>;

}  // namespace platform
