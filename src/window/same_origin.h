// Whether a page belongs to the workspace origin.
#pragma once

#include <string_view>

#include "platform/url/url.h"

namespace korvana {

// True when the serialised origin of `url` (WHATWG URL Standard, "null" when opaque) equals
// `origin` byte for byte. `origin` is a stored workspace origin, already in serialised form.
[[nodiscard]] bool is_same_origin(std::string_view origin, const platform::url::Url& url);

}  // namespace korvana
