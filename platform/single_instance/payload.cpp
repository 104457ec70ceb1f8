/*
 * Turns a hand-over into bytes and back. encode_payload makes the working directory and each
 * argument valid UTF-8 and joins them with 0x00. decode_payload picks the separator by kind and
 * lets split_fields cut the text, its first piece being the directory. utf16_to_utf8 joins
 * surrogate pairs itself and passes each code point to url::detail::append_utf8.
 */
#include "platform/single_instance/payload.h"

#include "platform/url/utf8.h"

namespace platform::single_instance {

namespace {

constexpr char kSeparator = '\0';
constexpr char kLegacySeparator = '|';
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char16_t kHighSurrogateFirst = 0xD800;
constexpr char16_t kLowSurrogateFirst = 0xDC00;
constexpr char16_t kSurrogateEnd = 0xDFFF;
constexpr unsigned kSurrogateBits = 10;
constexpr char32_t kSupplementaryBase = 0x10000;

bool is_high_surrogate(char16_t unit) {
  return unit >= kHighSurrogateFirst && unit < kLowSurrogateFirst;
}

bool is_low_surrogate(char16_t unit) {
  return unit >= kLowSurrogateFirst && unit <= kSurrogateEnd;
}

// Empty pieces count, an empty last piece after a final separator included.
HandOver split_fields(std::string_view text, char separator) {
  HandOver hand_over;
  std::size_t end = text.find(separator);
  // With no separator, end is npos and the whole text is the directory, with no arguments.
  hand_over.cwd = std::string(text.substr(0, end));
  while (end != std::string_view::npos) {
    const std::size_t start = end + 1;
    end = text.find(separator, start);
    // "/home\0a\0" gives cwd "/home" and args {"a", ""}; on the last piece npos as the length
    // takes the rest.
    hand_over.args.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
  }
  return hand_over;
}

}  // namespace

std::string encode_payload(std::string_view cwd, const std::vector<std::string>& args) {
  std::string payload = url::to_valid_utf8(cwd);
  for (const std::string& arg : args) {
    payload.push_back(kSeparator);
    payload += url::to_valid_utf8(arg);
  }
  return payload;
}

std::optional<HandOver> decode_payload(std::uint32_t kind, std::string_view bytes) {
  if (kind == kPayloadKind) {
    // All bytes are made valid before splitting; 0x00 is valid UTF-8, so the separators survive.
    return split_fields(url::to_valid_utf8(bytes), kSeparator);
  }
  if (kind == kLegacyPayloadKind) {
    // Bytes after the first 0x00 are never looked at.
    return split_fields(url::to_valid_utf8(bytes.substr(0, bytes.find(kSeparator))),
                        kLegacySeparator);
  }
  return std::nullopt;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  // Each unit writes at least one byte, so the size is a lower bound.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    char32_t code_point = unit;
    if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
      // 0xD83D 0xDE00: 0x10000 + ((0x3D << 10) | 0x200) = 0x1F600.
      code_point = kSupplementaryBase +
                   ((static_cast<char32_t>(unit - kHighSurrogateFirst) << kSurrogateBits) |
                    static_cast<char32_t>(text[i + 1] - kLowSurrogateFirst));
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      // A high surrogate at the end or not followed by a low one, or a lone low one.
      code_point = kReplacementCharacter;
    }
    url::detail::append_utf8(out, code_point);
  }
  return out;
}

}  // namespace platform::single_instance
