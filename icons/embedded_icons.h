// The application icon's square images, compiled into the program.
#pragma once

#include <cstdint>
#include <span>

namespace korvana::icons {

struct EmbeddedImage {
  std::uint32_t size;                 // width and height in pixels
  std::span<const std::uint8_t> png;  // the encoded file
};

// The window icon at 16, 24, 32, 48, 64 and 256 pixels, smallest first.
[[nodiscard]] std::span<const EmbeddedImage> window_icon_images();

}  // namespace korvana::icons
