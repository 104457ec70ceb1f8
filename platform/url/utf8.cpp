/*
 * Decodes and encodes UTF-8 the way the Encoding Standard's decoder does. classify_lead says how
 * many continuation bytes a lead byte needs and what range the first one must fall in. decode_one
 * uses that to read one code point or report an ill-formed run. is_valid_utf8, to_valid_utf8 and
 * next_code_point step through input by the count decode_one returns, so each step moves at least
 * one byte. append_utf8 encodes a code point back, and cut_to_code_points truncates by counting
 * the bytes that start characters.
 */
#include "platform/url/utf8.h"

#include <cstdint>

namespace platform::url::detail {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr unsigned char kAsciiLimit = 0x80;
constexpr unsigned char kContinuationLow = 0x80;
constexpr unsigned char kContinuationHigh = 0xBF;
constexpr unsigned kContinuationBits = 6;
constexpr char32_t kContinuationMask = 0x3F;
constexpr char32_t kContinuationTag = 0x80;
constexpr char32_t kTwoByteTag = 0xC0;
constexpr char32_t kThreeByteTag = 0xE0;
constexpr char32_t kFourByteTag = 0xF0;
constexpr char32_t kOneByteLimit = 0x80;
constexpr char32_t kTwoByteLimit = 0x800;
constexpr char32_t kThreeByteLimit = 0x10000;

// One step of the Encoding Standard's UTF-8 decoder: how many continuation bytes a lead byte
// needs and the range its first continuation byte must fall in. `needed == 0` means "not a lead".
struct Lead {
  int needed = 0;
  unsigned char lower = kContinuationLow;
  unsigned char upper = kContinuationHigh;
  char32_t bits = 0;
};

// Narrowed first-continuation ranges reject overlong forms (E0 needs A0..BF, F0 needs 90..BF),
// surrogates (ED allows only 80..9F) and values above U+10FFFF (F4 allows only 80..8F); C0, C1 and
// F5..FF are not leads at all.
constexpr Lead classify_lead(unsigned char byte) noexcept {
  if (byte >= 0xC2 && byte <= 0xDF) {
    return {1, kContinuationLow, kContinuationHigh, static_cast<char32_t>(byte & 0x1F)};
  }
  if (byte >= 0xE0 && byte <= 0xEF) {
    const unsigned char lower = byte == 0xE0 ? 0xA0 : kContinuationLow;
    const unsigned char upper = byte == 0xED ? 0x9F : kContinuationHigh;
    return {2, lower, upper, static_cast<char32_t>(byte & 0x0F)};
  }
  if (byte >= 0xF0 && byte <= 0xF4) {
    const unsigned char lower = byte == 0xF0 ? 0x90 : kContinuationLow;
    const unsigned char upper = byte == 0xF4 ? 0x8F : kContinuationHigh;
    return {3, lower, upper, static_cast<char32_t>(byte & 0x07)};
  }
  return {};
}

// Decodes one code point at `pos`; returns the number of bytes consumed (at least 1) and sets
// `valid` to false when the bytes consumed form an ill-formed subsequence.
std::size_t decode_one(std::string_view bytes, std::size_t pos, char32_t& code_point,
                       bool& valid) noexcept {
  // pos must be below bytes.size(); the function reads this byte without checking.
  const auto byte = static_cast<unsigned char>(bytes[pos]);
  valid = true;
  if (byte < kAsciiLimit) {
    code_point = byte;
    return 1;
  }
  const Lead lead = classify_lead(byte);
  if (lead.needed == 0) {
    valid = false;
    return 1;
  }
  char32_t value = lead.bits;
  unsigned char lower = lead.lower;
  unsigned char upper = lead.upper;
  std::size_t consumed = 1;
  // Example: E2 82 AC starts with bits 0x2, then becomes (0x2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C
  // = 0x20AC, with 3 bytes consumed.
  for (int i = 0; i < lead.needed; ++i) {
    if (pos + consumed >= bytes.size()) {
      valid = false;
      return consumed;
    }
    const auto next = static_cast<unsigned char>(bytes[pos + consumed]);
    if (next < lower || next > upper) {
      // The offending byte is not consumed: it starts the next sequence.
      valid = false;
      return consumed;
    }
    // Only the first continuation byte has a narrowed range; every later one takes 80..BF.
    lower = kContinuationLow;
    upper = kContinuationHigh;
    value = (value << kContinuationBits) | (static_cast<char32_t>(next) & kContinuationMask);
    ++consumed;
  }
  code_point = value;
  return consumed;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // ASCII bytes skip the decode_one call.
    if (static_cast<unsigned char>(bytes[pos]) < kAsciiLimit) {
      ++pos;
      continue;
    }
    char32_t code_point = 0;
    bool valid = true;
    pos += decode_one(bytes, pos, code_point, valid);
    if (!valid) {
      return false;
    }
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t code_point = 0;
    bool valid = true;
    // Example: E2 82 41 gives consumed 2 and valid false, so one U+FFFD stands for E2 82, and 'A'
    // is copied on the next pass.
    const std::size_t consumed = decode_one(bytes, pos, code_point, valid);
    if (valid) {
      // Valid runs are copied byte for byte rather than re-encoded from code_point.
      out.append(bytes.substr(pos, consumed));
    } else {
      append_utf8(out, kReplacementCharacter);
    }
    pos += consumed;
  }
  return out;
}

char32_t next_code_point(std::string_view bytes, std::size_t& pos) noexcept {
  char32_t code_point = 0;
  bool valid = true;
  pos += decode_one(bytes, pos, code_point, valid);
  return valid ? code_point : kReplacementCharacter;
}

void append_utf8(std::string& out, char32_t code_point) {
  const auto continuation = [&](unsigned shift) {
    out.push_back(static_cast<char>(kContinuationTag |
                                    ((code_point >> shift) & kContinuationMask)));
  };
  if (code_point < kOneByteLimit) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < kTwoByteLimit) {
    out.push_back(static_cast<char>(kTwoByteTag | (code_point >> kContinuationBits)));
    continuation(0);
  } else if (code_point < kThreeByteLimit) {
    // Example: U+20AC takes this branch, giving E0|(0x20AC>>12) = E2, then 80|0x02 = 82, then
    // 80|0x2C = AC.
    out.push_back(static_cast<char>(kThreeByteTag | (code_point >> (2 * kContinuationBits))));
    continuation(kContinuationBits);
    continuation(0);
  } else {
    out.push_back(static_cast<char>(kFourByteTag | (code_point >> (3 * kContinuationBits))));
    continuation(2 * kContinuationBits);
    continuation(kContinuationBits);
    continuation(0);
  }
}

}  // namespace platform::url::detail

namespace platform::url {

namespace {

// A byte that continues a UTF-8 sequence (10xxxxxx) never starts a character.
bool continues_character(char byte) {
  constexpr unsigned kContinuationMask = 0xC0;
  constexpr unsigned kContinuationBits = 0x80;
  return (static_cast<unsigned char>(byte) & kContinuationMask) == kContinuationBits;
}

}  // namespace

std::string cut_to_code_points(std::string_view text, std::size_t limit) {
  std::size_t started = 0;
  // Counts the bytes that start a character; when the (limit+1)th start is reached, everything
  // before it is returned. Example: "aé" (61 C3 A9) with limit 1 stops at C3 and returns "a";
  // limit 0 returns an empty string; continuation bytes at the very start are kept.
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (continues_character(text[at])) {
      continue;
    }
    if (started == limit) {
      return std::string(text.substr(0, at));
    }
    ++started;
  }
  return std::string(text);
}

}  // namespace platform::url
