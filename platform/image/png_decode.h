// Decoding of compiled-in images.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/app/image.h"

namespace platform::image {

// Decodes a PNG file into RGBA rows; none when the file is damaged, cut off or not a PNG.
[[nodiscard]] std::optional<Image> decode_rgba(std::span<const std::uint8_t> bytes);

}  // namespace platform::image
