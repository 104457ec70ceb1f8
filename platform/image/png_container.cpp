/*
 * Checks a PNG byte sequence chunk by chunk without decoding it: after the signature it walks
 * length, type, data and CRC records, verifies each CRC with zlib, requires the first chunk to be
 * IHDR, and accepts only when an IEND chunk ends exactly at the last byte.
 */
#include "platform/image/png_container.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace platform::image {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kLengthBytes = 4;
constexpr std::size_t kTypeBytes = 4;
constexpr std::size_t kCrcBytes = 4;
// Chunk lengths are limited to 2^31 - 1.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFU;

std::uint32_t read_be32(std::span<const std::uint8_t> bytes) {
  return (std::uint32_t{bytes[0]} << 24U) | (std::uint32_t{bytes[1]} << 16U) |
         (std::uint32_t{bytes[2]} << 8U) | std::uint32_t{bytes[3]};
}

}  // namespace

bool is_complete_png(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSignature.size() ||
      !std::ranges::equal(bytes.first(kSignature.size()), kSignature)) {
    return false;
  }
  std::size_t offset = kSignature.size();
  bool first = true;
  // A chunk needs at least 12 bytes for its length, type and CRC. A length is accepted only when
  // it fits in what remains, so offset never passes bytes.size() and this subtraction cannot wrap;
  // input of just the 8 signature bytes never enters the loop.
  while (bytes.size() - offset >= kLengthBytes + kTypeBytes + kCrcBytes) {
    const std::uint32_t length = read_be32(bytes.subspan(offset, kLengthBytes));
    const std::size_t remaining = bytes.size() - offset - kLengthBytes - kTypeBytes - kCrcBytes;
    if (length > kMaxChunkLength || length > remaining) {
      return false;
    }
    const auto type_and_data = bytes.subspan(offset + kLengthBytes, kTypeBytes + length);
    const std::string_view type(reinterpret_cast<const char*>(type_and_data.data()), kTypeBytes);
    const std::uint32_t stored_crc =
        read_be32(bytes.subspan(offset + kLengthBytes + kTypeBytes + length, kCrcBytes));
    const auto computed_crc = static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), type_and_data.data(), static_cast<uInt>(type_and_data.size())));
    if (stored_crc != computed_crc || (first && type != "IHDR")) {
      return false;
    }
    first = false;
    offset += kLengthBytes + kTypeBytes + length + kCrcBytes;
    if (type == "IEND") {
      // Any byte after IEND makes the file incomplete, and input that runs out before an IEND
      // falls out of the loop to false.
      return offset == bytes.size();
    }
  }
  return false;
}

}  // namespace platform::image
