// Decoding of compiled-in images.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/app/image.h"

namespace platform::image {

// Decodes an encoded image (PNG and the other formats gdk-pixbuf knows) into RGBA rows; none
// when the bytes do not decode.
[[nodiscard]] std::optional<Image> decode_rgba(std::span<const std::uint8_t> bytes);

}  // namespace platform::image
