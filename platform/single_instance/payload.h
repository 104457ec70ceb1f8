// The hand-over payload between two copies of the program: the second start's working directory
// and arguments. Pure C++ on bytes, shared by every form of the hand-over (a unix socket here, a
// WM_COPYDATA message on Windows), so both speak the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::single_instance {

// The kinds of payload (WM_COPYDATA's dwData). A copy of this program sends kPayloadKind only;
// the older form is still read.
inline constexpr std::uint32_t kPayloadKind = 1543;
inline constexpr std::uint32_t kLegacyPayloadKind = 1542;

// What a second start hands over: its arguments begin with the program path.
struct HandOver {
  std::string cwd;
  std::vector<std::string> args;

  friend bool operator==(const HandOver&, const HandOver&) = default;
};

// The kPayloadKind bytes: the working directory, then 0x00 and the argument for each argument,
// nothing after the last. Texts are written as UTF-8 with each invalid part replaced by U+FFFD.
[[nodiscard]] std::string encode_payload(std::string_view cwd,
                                         const std::vector<std::string>& args);

// Reads a payload of `kind`: kPayloadKind splits all the bytes at 0x00; kLegacyPayloadKind takes
// the bytes up to the first 0x00 and splits them at "|". The first field is the working
// directory, the rest the arguments (empty fields kept). Invalid UTF-8 becomes U+FFFD. Any other
// kind gives none: it is answered and ignored.
[[nodiscard]] std::optional<HandOver> decode_payload(std::uint32_t kind, std::string_view bytes);

// UTF-16 text (as Windows gives it) to UTF-8, each unpaired surrogate written as U+FFFD.
[[nodiscard]] std::string utf16_to_utf8(std::u16string_view text);

}  // namespace platform::single_instance
