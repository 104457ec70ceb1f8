// The text rules every form of the desktop notification shares: the title and body limits and the
// escaping of markup. Plain C++ with no toolkit, so each platform's notification code uses the
// same rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/url/utf8.h"

namespace platform::toast {

// In Unicode code points.
inline constexpr std::size_t kTitleLimit = 200;
inline constexpr std::size_t kBodyLimit = 1000;

// The first `limit` code points of the UTF-8 `text`, never splitting a character.
using url::cut_to_code_points;

// `text` for a reader of XML markup: "&", "<", ">", the quotation mark and the apostrophe become
// entities; every other character, control characters and line breaks included, stays.
[[nodiscard]] std::string escape_markup(std::string_view text);

}  // namespace platform::toast
