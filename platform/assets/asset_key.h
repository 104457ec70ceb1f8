// From a request path on the local asset origin to the keys of the asset table.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform::assets {

// The asset every path falls back to.
inline constexpr std::string_view kFallbackKey = "/index.html";

// The table key named by a request path: cut at the first "?" or "#", one trailing "/" dropped,
// percent-decoded (invalid UTF-8 becomes U+FFFD), the root read as "index.html", segments split at
// "/" or "\" and joined with "/" after a leading "/".
[[nodiscard]] std::string asset_key_for_path(std::string_view request_path);

// The keys tried for a request, in order: the key, with ".html", with "/index.html", the fallback.
[[nodiscard]] std::array<std::string, 4> lookup_keys(const std::string& key);

// Percent-decoding as the WHATWG URL Standard defines it: "%" and two hex digits become that byte,
// anything else is kept as it is.
[[nodiscard]] std::string percent_decode(std::string_view text);

}  // namespace platform::assets
