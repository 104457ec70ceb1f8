// UTF-8 decoding as the WHATWG Encoding Standard's decoder does it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::url::detail {

// True when `bytes` is well-formed UTF-8.
[[nodiscard]] bool is_valid_utf8(std::string_view bytes) noexcept;

// Replaces each ill-formed subsequence with U+FFFD (maximal-subpart rule), leaving valid input as is.
[[nodiscard]] std::string to_valid_utf8(std::string_view bytes);

// Decodes the code point at `pos` and moves `pos` past it; ill-formed bytes give U+FFFD.
[[nodiscard]] char32_t next_code_point(std::string_view bytes, std::size_t& pos) noexcept;

// Appends the UTF-8 form of `code_point` to `out`.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace platform::url::detail

namespace platform::url {

// For text from outside URLs (decoded paths, for instance) that must be valid UTF-8.
using detail::to_valid_utf8;

// The first `limit` code points of the UTF-8 `text`, never splitting a character.
[[nodiscard]] std::string cut_to_code_points(std::string_view text, std::size_t limit);

}  // namespace platform::url
