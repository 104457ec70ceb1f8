/*
 * Chooses the compiled-in PNG whose declared size equals the wanted icon size and decodes it to
 * RGBA. A system metric below 1 falls back to 32.
 */
#include "manifest/window_icon.h"

#include <algorithm>

#include "platform/image/png_decode.h"

namespace korvana {

std::uint32_t icon_size_from_metric(int metric) {
  return metric < 1 ? kFallbackIconSize : static_cast<std::uint32_t>(metric);
}

std::optional<platform::Image> load_window_icon(std::span<const icons::EmbeddedImage> images,
                                                std::uint32_t size) {
  // Only the first image with that declared size is tried.
  const auto found = std::ranges::find(images, size, &icons::EmbeddedImage::size);
  if (found == images.end()) {
    return std::nullopt;
  }
  auto image = platform::image::decode_rgba(found->png);
  // The decoded width and height must both equal the declared size. A decode failure or a mismatch
  // gives no icon.
  if (!image || image->width != size || image->height != size) {
    return std::nullopt;
  }
  return image;
}

}  // namespace korvana
