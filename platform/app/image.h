// A decoded raster image.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Pixels as 4 bytes each (red, green, blue, alpha), row by row from the top, no padding.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  friend bool operator==(const Image&, const Image&) = default;
};

inline constexpr std::size_t kBytesPerPixel = 4;

}  // namespace platform
