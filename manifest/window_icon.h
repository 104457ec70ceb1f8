// The default window icon, made from the compiled-in images.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "icons/embedded_icons.h"
#include "platform/app/image.h"

namespace korvana {

// The icon size used when the system reports none (or a value below 1).
inline constexpr std::uint32_t kFallbackIconSize = 32;

// The system's icon size with the fallback applied. This platform has no such metric, so the
// program passes 0.
[[nodiscard]] std::uint32_t icon_size_from_metric(int metric);

// Decodes the image of exactly `size` pixels; none when there is no such image or it does not
// decode to that size.
[[nodiscard]] std::optional<platform::Image> load_window_icon(
    std::span<const icons::EmbeddedImage> images, std::uint32_t size);

}  // namespace korvana
