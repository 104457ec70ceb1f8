/*
 * Parses a bridge request's method and path into a command and body kind, decodes the body into
 * the Body that argument readers consume, and renders a command's outcome as an HTTP status with
 * compact JSON; every refusal starts with "Invalid page bridge request: ".
 */
#include "platform/ipc/bridge_protocol.h"

#include <optional>
#include <vector>

#include "platform/ipc/lone_surrogates.h"

namespace platform::ipc {

namespace {

constexpr std::string_view kPost = "POST";
constexpr std::string_view kJsonKind = "/json/";
constexpr std::string_view kBytesKind = "/bytes/";
constexpr unsigned kHexDigitBits = 4;

std::string malformed(std::string_view why) { return "Invalid page bridge request: " + std::string(why); }

std::optional<unsigned> hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// Decodes %XX escapes of either case and copies every other byte unchanged, '+' included; a
// cut-off escape such as "%4" at the end, or a non-hex digit, rejects the whole name. Example:
// "a%2Fb" becomes "a/b".
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const auto high = hex_value(text[i + 1]);
    const auto low = hex_value(text[i + 2]);
    if (!high || !low) return std::nullopt;
    out += static_cast<char>((*high << kHexDigitBits) | *low);
    i += 2;
  }
  return out;
}

}  // namespace

std::expected<BridgeTarget, std::string> parse_bridge_target(std::string_view method, std::string_view path) {
  if (method != kPost) return std::unexpected(malformed("the method must be POST"));
  BridgeTarget target;
  std::string_view encoded;
  if (path.starts_with(kJsonKind)) {
    encoded = path.substr(kJsonKind.size());
  } else if (path.starts_with(kBytesKind)) {
    target.kind = BodyKind::bytes;
    encoded = path.substr(kBytesKind.size());
  } else {
    return std::unexpected(malformed("unknown path"));
  }
  auto command = percent_decode(encoded);
  if (!command) return std::unexpected(malformed("the command name is not percent-encoded text"));
  target.command = std::move(*command);
  return target;
}

std::expected<Body, std::string> decode_bridge_body(BodyKind kind, std::span<const std::uint8_t> bytes) {
  // The limit applies before any parsing and to both kinds: a body of exactly 1048576 bytes is
  // accepted, one byte more is refused.
  if (bytes.size() > kMaxBridgeBodyBytes) return std::unexpected(malformed("the arguments are too large"));
  using Decoded = std::expected<Body, std::string>;
  if (kind == BodyKind::bytes) {
    return Decoded(std::in_place, std::in_place_type<std::vector<std::uint8_t>>, bytes.begin(), bytes.end());
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A repaired copy is parsed only when the text held lone surrogate escapes; otherwise the
  // original text is parsed as it is.
  const auto repaired = replace_lone_surrogate_escapes(text);
  auto value = nlohmann::json::parse(repaired ? std::string_view(*repaired) : text, nullptr,
                                     /*allow_exceptions=*/false);
  // With exceptions disabled, a parse failure comes back as a discarded value instead of throwing.
  if (value.is_discarded()) return std::unexpected(malformed("the arguments are not JSON"));
  if (!value.is_object()) return std::unexpected(malformed("the arguments must be a JSON object"));
  return Decoded(std::in_place, std::in_place_type<nlohmann::json>, std::move(value));
}

BridgeAnswer bridge_answer(bool resolved, const nlohmann::ordered_json& value) {
  constexpr int kCompact = -1;
  // error_handler_t::replace writes invalid UTF-8 in strings as U+FFFD instead of throwing, and
  // ensure_ascii false leaves other non-ASCII text as raw UTF-8.
  return BridgeAnswer{.status = resolved ? kBridgeStatusResolved : kBridgeStatusRejected,
                      .json = value.dump(kCompact, ' ', false,
                                         nlohmann::ordered_json::error_handler_t::replace)};
}

}  // namespace platform::ipc
