/*
 * Maps a request path to asset-table keys. percent_decode undoes "%XX" escapes. asset_key_for_path
 * turns the decoded path into a key made of "/"-joined segments. lookup_keys lists the keys tried
 * in order, ending with the fallback.
 */
#include "platform/assets/asset_key.h"

#include <optional>

#include "platform/url/utf8.h"

namespace platform::assets {
namespace {

constexpr std::string_view kRootDocument = "index.html";
constexpr int kNibbleBits = 4;
constexpr int kDecimalDigits = 10;
constexpr std::size_t kEscapeLength = 3;  // "%" and two hex digits

std::optional<int> hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + kDecimalDigits;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + kDecimalDigits;
  }
  return std::nullopt;
}

bool is_separator(char c) noexcept { return c == '/' || c == '\\'; }

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  // The output is never longer than the input, since each escape shrinks three bytes to one.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two more characters; "%4" at the end or "%zz" is copied literally.
    if (text[i] == '%' && text.size() - i >= kEscapeLength) {
      const auto high = hex_value(text[i + 1]);
      const auto low = hex_value(text[i + 2]);
      if (high && low) {
        // "%3a" gives high 3 and low 10, so the byte 0x3A.
        out.push_back(static_cast<char>((*high << kNibbleBits) | *low));
        // Skips both hex digits; the loop's ++i moves past the last one.
        i += kEscapeLength - 1;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string asset_key_for_path(std::string_view request_path) {
  // Cutting happens before decoding, so an escaped "?" in a name does not cut the path.
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  // Only one slash is dropped; further empty segments are skipped by the loop below.
  if (path.ends_with('/')) {
    path.remove_suffix(1);
  }
  // Decoded "%2F" or "%5C" acts as a separator in the split below.
  const std::string decoded = url::to_valid_utf8(percent_decode(path));

  std::string_view relative = decoded;
  if (relative.empty()) {
    relative = kRootDocument;
  } else if (relative.starts_with('/')) {
    relative.remove_prefix(1);
  }

  std::string key;
  std::size_t start = 0;
  // Splits at "/" and "\" and skips empty segments: "//a\\b" gives "/a/b".
  while (start < relative.size()) {
    std::size_t end = start;
    while (end < relative.size() && !is_separator(relative[end])) {
      ++end;
    }
    if (end > start) {
      key += '/';
      key += relative.substr(start, end - start);
    }
    start = end + 1;
  }
  // "///" decodes to "//", loses its leading "/", and has only empty segments, so it becomes "/".
  return key.empty() ? std::string{"/"} : key;
}

// "/docs" yields "/docs", "/docs.html", "/docs/index.html" and then the fallback.
std::array<std::string, 4> lookup_keys(const std::string& key) {
  return {key, key + ".html", key + "/index.html", std::string{kFallbackKey}};
}

}  // namespace platform::assets
