/*
 * Percent-encodes and decodes byte strings against an EncodeSet bitmap. The two encoders append to
 * the caller's string, turning each byte in the set into "%" and two upper-case hex digits. The
 * decoder turns each valid "%XY" triple back into one byte and copies every other byte unchanged.
 * needs_encoding lets a caller check first whether encoding would change anything.
 */
#include "platform/url/percent_encoding.h"

#include <optional>

namespace platform::url::detail {
namespace {

constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";
constexpr unsigned kNibbleBits = 4;
constexpr unsigned kNibbleMask = 0x0F;
constexpr unsigned kHexLetterOffset = 10;

// Writes the high nibble's digit and then the low one's, so 0x3C becomes "%3C".
void append_percent_byte(std::string& out, unsigned char byte) {
  out.push_back('%');
  out.push_back(kUpperHexDigits[byte >> kNibbleBits]);
  out.push_back(kUpperHexDigits[byte & kNibbleMask]);
}

// Accepts both cases, so "%2f" and "%2F" decode alike.
std::optional<unsigned> hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') {
    return static_cast<unsigned>(c - '0');
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<unsigned>(c - 'a') + kHexLetterOffset;
  }
  if (c >= 'A' && c <= 'F') {
    return static_cast<unsigned>(c - 'A') + kHexLetterOffset;
  }
  return std::nullopt;
}

}  // namespace

void percent_encode_append(std::string& out, std::string_view input, const EncodeSet& set) {
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (set.contains(byte)) {
      // Copies the run of unchanged bytes before this one in a single append rather than byte by
      // byte.
      out.append(input.substr(run_start, i - run_start));
      append_percent_byte(out, byte);
      run_start = i + 1;
    }
  }
  // The tail after the last encoded byte, or the whole input when nothing was encoded.
  out.append(input.substr(run_start));
}

void percent_encode_append_space_as_plus(std::string& out, std::string_view input,
                                         const EncodeSet& set) {
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    // Checked before the set, so a space becomes "+" even when the set contains it.
    if (c == ' ') {
      out.push_back('+');
    } else if (set.contains(byte)) {
      append_percent_byte(out, byte);
    } else {
      out.push_back(c);
    }
  }
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Needs two bytes after "%": "%41%zz" becomes "A%zz", and a "%" with fewer than two bytes
    // after it is kept as it is.
    if (input[i] == '%' && i + 2 < input.size()) {
      const auto high = hex_value(input[i + 1]);
      const auto low = hex_value(input[i + 2]);
      if (high && low) {
        out.push_back(static_cast<char>((*high << kNibbleBits) | *low));
        i += 2;
        continue;
      }
    }
    out.push_back(input[i]);
  }
  return out;
}

bool needs_encoding(std::string_view input, const EncodeSet& set) noexcept {
  for (const char c : input) {
    if (set.contains(static_cast<unsigned char>(c))) {
      return true;
    }
  }
  return false;
}

}  // namespace platform::url::detail
