// Trimming of Unicode White_Space characters.
#pragma once

#include <string_view>

namespace korvana {

// Whether `code_point` has the Unicode White_Space property.
[[nodiscard]] bool is_unicode_white_space(char32_t code_point);

// `text` (UTF-8) without the White_Space characters at either end. Bytes that are not valid UTF-8
// are never white space, so trimming stops at them.
[[nodiscard]] std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace korvana
