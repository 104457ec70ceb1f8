// What the window-state store keeps of one window, and the table of them by window label.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace platform::window_state {

// Geometry in physical pixels.
struct WindowRecord {
  std::uint32_t width = 0;  // inner (client-area) size
  std::uint32_t height = 0;
  std::int32_t x = 0;  // outer position: the top-left corner of the frame
  std::int32_t y = 0;
  std::int32_t prev_x = 0;  // x and y as they were before the last move
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  friend bool operator==(const WindowRecord&, const WindowRecord&) = default;
};

// A record equal to this one says nothing about its window.
inline constexpr WindowRecord kDefaultRecord{};

using WindowTable = std::map<std::string, WindowRecord, std::less<>>;

}  // namespace platform::window_state
