// The bytes a local process writes to the hand-over socket: the frame, then the payload of its
// kind. The frame reader must keep inside the frame its header announces, and every payload that
// decodes must be valid UTF-8 and encode back to bytes that decode to the same hand-over.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/invariant.h"
#include "platform/single_instance/frame.h"
#include "platform/single_instance/payload.h"
#include "platform/url/utf8.h"

namespace si = platform::single_instance;

namespace {

// Reads the frame again from a heap copy of exactly its bytes, so that AddressSanitizer reports
// a read past the frame even when more input follows it.
void check_reads_only_the_frame(std::string_view bytes, const si::Frame& frame) {
  const std::size_t size = si::kFrameHeaderBytes + frame.payload.size();
  fuzz::require(size <= bytes.size());
  const auto copy = std::make_unique<char[]>(size);
  bytes.copy(copy.get(), size);
  const auto again = si::read_frame(std::string_view(copy.get(), size));
  const auto* same = std::get_if<si::Frame>(&again);
  fuzz::require(same != nullptr && same->kind == frame.kind && same->payload == frame.payload);
}

void check_payload(const si::Frame& frame) {
  const auto hand_over = si::decode_payload(frame.kind, frame.payload);
  if (frame.kind != si::kPayloadKind && frame.kind != si::kLegacyPayloadKind) {
    fuzz::require(!hand_over.has_value());
    return;
  }
  fuzz::require(hand_over.has_value());
  fuzz::require(platform::url::detail::is_valid_utf8(hand_over->cwd));
  for (const std::string& arg : hand_over->args) {
    fuzz::require(platform::url::detail::is_valid_utf8(arg));
  }
  const std::string encoded = si::encode_payload(hand_over->cwd, hand_over->args);
  fuzz::require(si::decode_payload(si::kPayloadKind, encoded) == hand_over);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto read = si::read_frame(bytes);
  if (const auto* incomplete = std::get_if<si::FrameIncomplete>(&read)) {
    fuzz::require(incomplete->needed > bytes.size());
    fuzz::require(incomplete->needed <= si::kFrameHeaderBytes + si::kMaxPayloadBytes);
    return 0;
  }
  if (const auto* frame = std::get_if<si::Frame>(&read)) {
    fuzz::require(frame->payload.size() <= si::kMaxPayloadBytes);
    check_reads_only_the_frame(bytes, *frame);
    fuzz::require(si::encode_frame(frame->kind, frame->payload) ==
          bytes.substr(0, si::kFrameHeaderBytes + frame->payload.size()));
    check_payload(*frame);
  }
  return 0;
}
