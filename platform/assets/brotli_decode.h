// Brotli decompression (RFC 7932) of a whole stream held in memory.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace platform::assets {

// Decodes exactly one complete stream into a new buffer. A truncated stream, a bad code or bytes
// after the end of the stream give an error and no output.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> brotli_decompress(
    std::span<const std::uint8_t> stream);

}  // namespace platform::assets
