#include "platform/url/host.h"

#include <optional>
#include <vector>

#include "platform/url/percent_encoding.h"
#include "platform/url/utf8.h"

namespace platform::url::detail {
namespace {

constexpr unsigned kDecimal = 10;
constexpr unsigned kOctal = 8;
constexpr unsigned kHex = 16;
constexpr unsigned kHexLetterOffset = 10;
// Parses and serialises URL hosts. `parse_host` picks one of three paths. Input in brackets goes
// through `parse_ipv6` and `serialize_ipv6`. An opaque host is checked for forbidden code points
// and its C0 controls are percent-encoded. Any other input is percent-decoded, converted by
// `domain_to_ascii` and checked for forbidden domain code points; if its last label looks numeric
// it is parsed by `parse_ipv4` and re-serialised with `serialize_ipv4`. Every failure is a
// `ParseError` built by `failure`.
constexpr unsigned kIpv4Parts = 4;
constexpr std::uint64_t kByteLimit = 256;
constexpr std::uint64_t kByteMax = 255;
// Any part value at or above this fails the IPv4 parser, so larger numbers may saturate here.
constexpr std::uint64_t kIpv4NumberCeiling = std::uint64_t{1} << 33;
constexpr unsigned kHexDigitsPerPiece = 4;
constexpr unsigned kBitsPerHexDigit = 4;
constexpr unsigned kHexDigitMask = 0xF;
constexpr unsigned kBitsPerByte = 8;
constexpr unsigned kLastPiece = kIpv6Pieces - 1;

std::unexpected<ParseError> failure(std::string message) {
  return std::unexpected(ParseError{std::move(message)});
}

// Letters are accepted in both cases. Any other character keeps the value kHex, which is at least
// every radix used here, so it is rejected. Digits are checked against the radix: '8' with radix 8
// gives nullopt.
std::optional<unsigned> digit_value(char c, unsigned radix) noexcept {
  unsigned value = kHex;  // not a digit
  if (c >= '0' && c <= '9') {
    value = static_cast<unsigned>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    value = static_cast<unsigned>(c - 'a') + kHexLetterOffset;
  } else if (c >= 'A' && c <= 'F') {
    value = static_cast<unsigned>(c - 'A') + kHexLetterOffset;
  }
  if (value >= radix) {
    return std::nullopt;
  }
  return value;
}

bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// Always returns at least one part, so callers may use back(): "" gives [""], and "1.2." gives
// ["1", "2", ""].
std::vector<std::string_view> split_on_dot(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// The IPv4 number parser; values past kIpv4NumberCeiling are clamped to it.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) {
    return std::nullopt;
  }
  unsigned radix = kDecimal;
  // "0x1F" reads as hex 31 and "010" as octal 8. A lone "0" stays decimal because of the size
  // check. "0x" becomes empty after the prefix is removed, so the loop does not run and the result
  // is 0.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = kHex;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = kOctal;
  }
  std::uint64_t value = 0;
  for (const char c : input) {
    const auto digit = digit_value(c, radix);
    if (!digit) {
      return std::nullopt;
    }
    value = value * radix + *digit;
    // Clamping keeps value * radix far from uint64 overflow (2^33 * 16 = 2^37). A clamped value is
    // still at or above every limit that parse_ipv4 allows (at most 2^32), so the input still
    // fails.
    if (value > kIpv4NumberCeiling) {
      value = kIpv4NumberCeiling;
    }
  }
  return value;
}

// '%' is not a forbidden host code point, so escapes already present pass through unchanged; only
// the characters in the C0-control set are encoded.
std::expected<std::string, ParseError> parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return failure("host-invalid-code-point: forbidden code point in opaque host");
    }
  }
  std::string out;
  out.reserve(input.size());
  percent_encode_append(out, input, encode_sets::kC0Control);
  return out;
}

}  // namespace

bool is_forbidden_host_code_point(unsigned char c) noexcept {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) noexcept {
  constexpr unsigned char kLastC0Control = 0x1F;
  constexpr unsigned char kDelete = 0x7F;
  // A domain also forbids every C0 control, '%' and DEL, on top of the host set.
  return is_forbidden_host_code_point(c) || c <= kLastC0Control || c == '%' || c == kDelete;
}

// One trailing empty label is ignored, so "1.2.3." tests "3"; input of "" or "." gives false.
// "example.com" gives false, "a.123" gives true, and "a.0x1F" is true through parse_ipv4_number.
bool ends_in_a_number(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dot(input);
  if (parts.back().empty()) {
    if (parts.size() == 1) {
      return false;
    }
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
    return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::expected<std::uint32_t, ParseError> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dot(input);
  // A single trailing dot is allowed: "1.2.3.4." has four parts.
  if (parts.back().empty() && parts.size() > 1) {
    parts.pop_back();
  }
  if (parts.size() > kIpv4Parts) {
    return failure("IPv4-too-many-parts");
  }
  std::vector<std::uint64_t> numbers;
  numbers.reserve(parts.size());
  for (const std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) {
      return failure("IPv4-non-numeric-part");
    }
    numbers.push_back(*number);
  }
  // Every part except the last must fit in one byte. The last part fills all the bytes the other
  // parts leave.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > kByteMax) {
      return failure("IPv4-out-of-range-part");
    }
  }
  // The limit is 256^(5 - n) for n parts: 2^32 for one part, 2^24 for two, 256 for four.
  std::uint64_t limit = 1;
  for (std::size_t i = numbers.size(); i <= kIpv4Parts; ++i) {
    limit *= kByteLimit;
  }
  if (numbers.back() >= limit) {
    return failure("IPv4-out-of-range-part");
  }
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t counter = 0; counter + 1 < numbers.size(); ++counter) {
    ipv4 += numbers[counter] << (kBitsPerByte * (kIpv4Parts - 1 - counter));
  }
  return static_cast<std::uint32_t>(ipv4);
}

// Reads 16-bit pieces into `address` in order. `compress` holds the piece index where "::"
// appeared; when parsing ends, the pieces after it are moved to the end and the gap is left as
// zeros.
std::expected<Ipv6Address, ParseError> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // Any index past the end reads as -1 (EOF), so lookahead never goes out of range.
  const auto at = [&](std::size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };
  constexpr int kEof = -1;

  // A leading ':' must begin "::". Both colons are consumed and the compression point is recorded.
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') {
      return failure("IPv6-invalid-compression");
    }
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (at(pointer) != kEof) {
    if (piece_index == kIpv6Pieces) {
      return failure("IPv6-too-many-pieces");
    }
    // Reaching ':' at the start of a piece means the previous separator was the first half of
    // "::".
    if (at(pointer) == ':') {
      if (compress) {
        return failure("IPv6-multiple-compression");
      }
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    unsigned length = 0;
    while (length < kHexDigitsPerPiece && at(pointer) != kEof) {
      const auto digit = digit_value(input[pointer], kHex);
      if (!digit) {
        break;
      }
      value = value * kHex + *digit;
      ++pointer;
      ++length;
    }
    // A '.' after the hex digits means an embedded IPv4 address. The pointer moves back over those
    // digits so they are read again as decimal, and at least two pieces must still be free
    // (piece_index <= 6).
    if (at(pointer) == '.') {
      if (length == 0) {
        return failure("IPv4-in-IPv6-invalid-code-point");
      }
      pointer -= length;
      if (piece_index > kIpv6Pieces - 2) {
        return failure("IPv4-in-IPv6-too-many-pieces");
      }
      unsigned numbers_seen = 0;
      while (at(pointer) != kEof) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < kIpv4Parts) {
            ++pointer;
          } else {
            return failure("IPv4-in-IPv6-invalid-code-point");
          }
        }
        if (at(pointer) == kEof || !is_ascii_digit(input[pointer])) {
          return failure("IPv4-in-IPv6-invalid-code-point");
        }
        while (at(pointer) != kEof && is_ascii_digit(input[pointer])) {
          const auto number = static_cast<unsigned>(input[pointer] - '0');
          // A part may not have a leading zero: "01" fails here, while "0" on its own is accepted.
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return failure("IPv4-in-IPv6-invalid-code-point");
          } else {
            *ipv4_piece = *ipv4_piece * kDecimal + number;
          }
          if (*ipv4_piece > kByteMax) {
            return failure("IPv4-in-IPv6-out-of-range-part");
          }
          ++pointer;
        }
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * kByteLimit + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == kIpv4Parts) {
          ++piece_index;
        }
      }
      if (numbers_seen != kIpv4Parts) {
        return failure("IPv4-in-IPv6-too-few-parts");
      }
      break;
    }
    // A ':' after a piece must be followed by more input, so a trailing single colon fails.
    if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == kEof) {
        return failure("IPv6-invalid-code-point");
      }
    } else if (at(pointer) != kEof) {
      return failure("IPv6-invalid-code-point");
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // For "1::2" the loop leaves [1, 2, 0, ...] with compress 1 and piece_index 2. The single swap
  // moves 2 into piece 7, which gives 1:0:0:0:0:0:0:2.
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = kLastPiece;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != kIpv6Pieces) {
    return failure("IPv6-too-few-pieces");
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (unsigned i = 0; i < kIpv4Parts; ++i) {
    const unsigned shift = kBitsPerByte * (kIpv4Parts - 1 - i);
    out += std::to_string((address >> shift) & kByteMax);
    if (i + 1 < kIpv4Parts) {
      out.push_back('.');
    }
  }
  return out;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is compressed.
  std::optional<std::size_t> compress;
  // Starting at 1 with a strict > means a single zero piece is never compressed, and of two runs
  // of equal length the first is kept. For [1,0,0,2,0,0,0,3] the output is "1:0:0:2::3".
  std::size_t longest = 1;
  for (std::size_t i = 0; i < kIpv6Pieces;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < kIpv6Pieces && address[end] == 0) {
      ++end;
    }
    if (end - i > longest) {
      longest = end - i;
      compress = i;
    }
    i = end;
  }
  constexpr std::string_view kLowerHex = "0123456789abcdef";
  std::string out;
  bool ignore0 = false;
  for (std::size_t i = 0; i < kIpv6Pieces; ++i) {
    if (ignore0 && address[i] == 0) {
      continue;
    }
    ignore0 = false;
    if (compress == i) {
      // At index 0 no earlier piece has written a colon, so both colons are written here. Later,
      // the previous piece already wrote one, and a run at the end gives "1::".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    char digits[kHexDigitsPerPiece];
    std::size_t count = 0;
    std::uint16_t piece = address[i];
    // The do-while writes at least one digit, so a zero piece prints "0". Digits are collected
    // least significant first and pushed out in reverse, without leading zeros.
    do {
      digits[count++] = kLowerHex[piece & kHexDigitMask];
      piece = static_cast<std::uint16_t>(piece >> kBitsPerHexDigit);
    } while (piece != 0);
    while (count > 0) {
      out.push_back(digits[--count]);
    }
    if (i != kLastPiece) {
      out.push_back(':');
    }
  }
  return out;
}

std::expected<std::string, ParseError> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    // A lone "[" fails because its last character is not ']'.
    if (input.back() != ']' || input.size() < 2) {
      return failure("IPv6-unclosed");
    }
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) {
      return std::unexpected(address.error());
    }
    std::string out = "[";
    out += serialize_ipv6(*address);
    out.push_back(']');
    return out;
  }
  if (is_opaque) {
    return parse_opaque_host(input);
  }
  const std::string decoded = percent_decode(input);
  // Percent-decoding can produce invalid UTF-8, and that is repaired before the domain conversion.
  const std::string domain = is_valid_utf8(decoded) ? decoded : to_valid_utf8(decoded);
  auto ascii_domain = domain_to_ascii(domain, false);
  if (!ascii_domain) {
    return std::unexpected(ascii_domain.error());
  }
  for (const char c : *ascii_domain) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return failure("domain-invalid-code-point");
    }
  }
  if (ends_in_a_number(*ascii_domain)) {
    auto ipv4 = parse_ipv4(*ascii_domain);
    if (!ipv4) {
      return std::unexpected(ipv4.error());
    }
    return serialize_ipv4(*ipv4);
  }
  return ascii_domain;
}

}  // namespace platform::url::detail
