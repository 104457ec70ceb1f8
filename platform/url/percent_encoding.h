// Percent-encode sets and percent-encoding/decoding (https://url.spec.whatwg.org/#percent-encoded-bytes).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::url::detail {

// A set of bytes to percent-encode; bytes >= 0x80 are members of every set, so encoding the
// UTF-8 bytes of a code point one by one equals UTF-8 percent-encoding the code point.
class EncodeSet {
 public:
  constexpr EncodeSet() = default;

  [[nodiscard]] constexpr bool contains(unsigned char byte) const noexcept {
    return (bits_[byte / kWordBits] >> (byte % kWordBits)) & 1U;
  }
  [[nodiscard]] constexpr EncodeSet with(std::string_view extra) const noexcept {
    EncodeSet result = *this;
    for (const char c : extra) {
      result.add(static_cast<unsigned char>(c));
    }
    return result;
  }
  [[nodiscard]] constexpr EncodeSet with_range(unsigned char first, unsigned char last) const noexcept {
    EncodeSet result = *this;
    for (unsigned int b = first; b <= last; ++b) {
      result.add(static_cast<unsigned char>(b));
    }
    return result;
  }

 private:
  static constexpr unsigned kWordBits = 64;
  constexpr void add(unsigned char byte) noexcept {
    bits_[byte / kWordBits] |= std::uint64_t{1} << (byte % kWordBits);
  }
  std::array<std::uint64_t, 4> bits_{};
};

namespace encode_sets {

constexpr unsigned char kLastC0Control = 0x1F;
constexpr unsigned char kLastAsciiPrintable = 0x7E;
constexpr unsigned char kLastByte = 0xFF;

inline constexpr EncodeSet kC0Control =
    EncodeSet{}.with_range(0x00, kLastC0Control).with_range(kLastAsciiPrintable + 1, kLastByte);
inline constexpr EncodeSet kFragment = kC0Control.with(" \"<>`");
inline constexpr EncodeSet kQuery = kC0Control.with(" \"#<>");
inline constexpr EncodeSet kSpecialQuery = kQuery.with("'");
inline constexpr EncodeSet kPath = kQuery.with("?^`{}");
inline constexpr EncodeSet kUserinfo = kPath.with("/:;=@|").with_range('[', '^');
inline constexpr EncodeSet kComponent = kUserinfo.with("+,").with_range('$', '&');
inline constexpr EncodeSet kFormUrlencoded = kComponent.with("!~").with_range('\'', ')');

}  // namespace encode_sets

// Appends `input` to `out`, percent-encoding each byte in `set`.
void percent_encode_append(std::string& out, std::string_view input, const EncodeSet& set);

// Same as percent_encode_append, with U+0020 written as "+" (form serialisation).
void percent_encode_append_space_as_plus(std::string& out, std::string_view input,
                                         const EncodeSet& set);

// Percent-decodes bytes: "%" followed by two hex digits becomes that byte, everything else is kept.
[[nodiscard]] std::string percent_decode(std::string_view input);

// True when any byte of `input` is in `set`.
[[nodiscard]] bool needs_encoding(std::string_view input, const EncodeSet& set) noexcept;

}  // namespace platform::url::detail
