#include "src/workspace/white_space.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace korvana {
namespace {

// Every code point with the White_Space property (Unicode PropList.txt).
constexpr std::array<char32_t, 25> kWhiteSpace = {
    U'\u0009', U'\u000A', U'\u000B', U'\u000C', U'\u000D', U'\u0020', U'\u0085',
    U'\u00A0', U'\u1680', U'\u2000', U'\u2001', U'\u2002', U'\u2003', U'\u2004',
    U'\u2005', U'\u2006', U'\u2007', U'\u2008', U'\u2009', U'\u200A', U'\u2028',
    U'\u2029', U'\u202F', U'\u205F', U'\u3000'};

// Every White_Space character is at most three bytes long in UTF-8.
constexpr std::size_t kMaxWhiteSpaceBytes = 3;

[[nodiscard]] bool is_continuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// Decodes the well-formed UTF-8 sequence that `bytes` consists of exactly.
[[nodiscard]] std::optional<char32_t> decode_exact(std::string_view bytes) {
  if (bytes.empty()) {
    return std::nullopt;
  }
  const auto lead = static_cast<unsigned char>(bytes.front());
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t minimum = 0;
  if (lead < 0x80U) {
    length = 1;
    code_point = lead;
  } else if ((lead & 0xE0U) == 0xC0U) {
    length = 2;
    code_point = lead & 0x1FU;
    minimum = 0x80;
  } else if ((lead & 0xF0U) == 0xE0U) {
    length = 3;
    code_point = lead & 0x0FU;
    minimum = 0x800;
  } else {
    return std::nullopt;  // longer sequences hold no White_Space character
  }
  if (bytes.size() != length) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!is_continuation(byte)) {
      return std::nullopt;
    }
    code_point = (code_point << 6U) | (byte & 0x3FU);
  }
  if (code_point < minimum) {
    return std::nullopt;
  }
  return code_point;
}

// Byte length of the White_Space character that `text` starts with, if it starts with one.
[[nodiscard]] std::optional<std::size_t> white_space_at_front(std::string_view text) {
  for (std::size_t length = 1; length <= std::min(kMaxWhiteSpaceBytes, text.size()); ++length) {
    const auto code_point = decode_exact(text.substr(0, length));
    if (code_point) {
      return is_unicode_white_space(*code_point) ? std::optional(length) : std::nullopt;
    }
  }
  return std::nullopt;
}

// Byte length of the White_Space character that `text` ends with, if it ends with one.
[[nodiscard]] std::optional<std::size_t> white_space_at_back(std::string_view text) {
  for (std::size_t length = 1; length <= std::min(kMaxWhiteSpaceBytes, text.size()); ++length) {
    const auto code_point = decode_exact(text.substr(text.size() - length));
    if (code_point) {
      return is_unicode_white_space(*code_point) ? std::optional(length) : std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

bool is_unicode_white_space(char32_t code_point) {
  return std::ranges::find(kWhiteSpace, code_point) != kWhiteSpace.end();
}

std::string_view trim_unicode_white_space(std::string_view text) {
  while (const auto front = white_space_at_front(text)) {
    text.remove_prefix(*front);
  }
  while (const auto back = white_space_at_back(text)) {
    text.remove_suffix(*back);
  }
  return text;
}

}  // namespace korvana
