// The chunk structure of a PNG file (PNG Specification, ISO/IEC 15948, section 5).
#pragma once

#include <cstdint>
#include <span>

namespace platform::image {

// True when `bytes` is the PNG signature, then IHDR, then well-formed chunks with valid CRCs up
// to and including IEND, and nothing after it. The decoder accepts cut-off files silently, so
// this check is what tells a damaged image from a good one.
[[nodiscard]] bool is_complete_png(std::span<const std::uint8_t> bytes);

}  // namespace platform::image
