/*
 * Frames messages as a header of two 32-bit little-endian words, kind then payload length,
 * followed by the payload. read_frame reports how many bytes it needs until a whole frame is
 * present. It refuses a declared length over the limit without waiting for those bytes. Otherwise
 * it returns the frame, whose payload is a view into the given bytes.
 */
#include "platform/single_instance/frame.h"

namespace platform::single_instance {

namespace {

constexpr std::size_t kWordBytes = 4;
constexpr unsigned kByteBits = 8;
constexpr std::uint32_t kByteMask = 0xFF;

// Least significant byte first, whatever the host's order: 0x0102 is written as 02 01 00 00.
void append_word(std::string& out, std::uint32_t value) {
  for (std::size_t i = 0; i < kWordBytes; ++i) {
    out.push_back(static_cast<char>((value >> (kByteBits * i)) & kByteMask));
  }
}

std::uint32_t word_at(std::string_view bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < kWordBytes; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i]))
             << (kByteBits * i);
  }
  return value;
}

}  // namespace

std::string encode_frame(std::uint32_t kind, std::string_view payload) {
  std::string frame;
  frame.reserve(kFrameHeaderBytes + payload.size());
  append_word(frame, kind);
  append_word(frame, static_cast<std::uint32_t>(payload.size()));
  frame += payload;
  return frame;
}

FrameRead read_frame(std::string_view bytes) {
  if (bytes.size() < kFrameHeaderBytes) {
    return FrameIncomplete{kFrameHeaderBytes};
  }
  const std::uint32_t kind = word_at(bytes, 0);
  const std::uint32_t length = word_at(bytes, kWordBytes);
  // Checked before the total is computed, so an oversized length is refused from the header alone.
  if (length > kMaxPayloadBytes) {
    return FrameRejected{"the payload of " + std::to_string(length) + " bytes is too large"};
  }
  const std::size_t total = kFrameHeaderBytes + length;
  if (bytes.size() < total) {
    return FrameIncomplete{total};
  }
  // The payload views `bytes` and is valid only while the caller's buffer is.
  return Frame{kind, bytes.substr(kFrameHeaderBytes, length)};
}

}  // namespace platform::single_instance
