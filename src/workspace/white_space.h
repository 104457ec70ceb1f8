// Trimming of Unicode White_Space characters.
#pragma once

#include <string_view>

namespace korvana {

// `text` (UTF-8) without the characters of the Unicode White_Space property at either end.
[[nodiscard]] std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace korvana
