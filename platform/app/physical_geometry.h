// Window and monitor geometry in physical (device) pixels, as the window-state store keeps it.
#pragma once

#include <cstdint>

namespace platform {

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

// One monitor's rectangle on the screen.
struct MonitorArea {
  PhysicalPosition position;
  PhysicalSize size;
  friend bool operator==(const MonitorArea&, const MonitorArea&) = default;
};

}  // namespace platform
