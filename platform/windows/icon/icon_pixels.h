// From an icon's bitmaps, as GDI hands them out, to the platform's RGBA image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/app/image.h"

namespace platform::windows::icon {

// `colour` holds width × height pixels as blue, green, red, alpha, rows from the top. When every
// alpha is 0 (an icon drawn without alpha), the mask decides: opaque where the mask pixel's
// first byte is 0, transparent elsewhere, over as many pixels as both hold.
[[nodiscard]] Image icon_image(std::uint32_t width, std::uint32_t height,
                               std::vector<std::uint8_t> colour,
                               std::span<const std::uint8_t> mask);

// Whether the mask is needed: every alpha byte of `colour` is 0.
[[nodiscard]] bool lacks_alpha(std::span<const std::uint8_t> colour);

}  // namespace platform::windows::icon
