/*
 * Judges a Content-Type from the bytes first and from the path second. sniff_content_type checks
 * exact signatures and a RIFF/WebP marker on the raw bytes, then skips leading white space and
 * looks for an HTML tag or an XML declaration. content_type_for_extension maps the last name's
 * suffix. All results view static literals, so they remain valid after the call.
 */
#include "platform/assets/content_type.h"

#include <algorithm>
#include <array>

namespace platform::assets {
namespace {

// https://mimesniff.spec.whatwg.org/#identifying-a-resource-with-an-unknown-mime-type
// Each HTML pattern is matched ASCII case-insensitively after leading white space and must be
// followed by a tag-terminating byte (space or ">").
constexpr std::array<std::string_view, 17> kHtmlPatterns = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
    "<A",             "<STYLE", "<TITLE", "<B",   "<BODY",  "<BR",     "<P",  "<!--"};

struct Signature {
  std::string_view prefix;
  std::string_view type;
};

// Exact byte prefixes, tried in order on the unskipped bytes.
constexpr std::array<Signature, 6> kSignatures = {{
    {"%PDF-", "application/pdf"},
    {"GIF87a", "image/gif"},
    {"GIF89a", "image/gif"},
    {"\x89PNG\r\n\x1A\n", "image/png"},
    {"\xFF\xD8\xFF", "image/jpeg"},
    {std::string_view{"\x00\x00\x01\x00", 4}, "image/x-icon"},
}};

constexpr std::string_view kXmlPattern = "<?xml";
constexpr std::string_view kRiffPrefix = "RIFF";
constexpr std::string_view kWebpMarker = "WEBPVP";
// The marker is compared from this offset; the four bytes just after "RIFF" are not checked.
constexpr std::size_t kWebpMarkerOffset = 8;

struct Extension {
  std::string_view suffix;
  std::string_view type;
};

constexpr std::array<Extension, 13> kExtensions = {{
    {".html", "text/html"},
    {".htm", "text/html"},
    {".css", "text/css"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".ico", "image/x-icon"},
    {".txt", "text/plain"},
    {".wasm", "application/wasm"},
    {".woff2", "font/woff2"},
    {".webp", "image/webp"},
}};

// Used as the projection on both sides, so only ASCII letters compare case-insensitively.
constexpr char ascii_upper(char c) noexcept { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// Tab, line feed, form feed, carriage return and space.
bool is_sniff_whitespace(std::uint8_t byte) noexcept {
  return byte == 0x09 || byte == 0x0A || byte == 0x0C || byte == 0x0D || byte == 0x20;
}

bool is_tag_terminating(std::uint8_t byte) noexcept { return byte == 0x20 || byte == 0x3E; }

std::string_view as_text(std::span<const std::uint8_t> bytes) noexcept {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool starts_with_ignoring_case(std::string_view text, std::string_view pattern) noexcept {
  // The length check comes first because substr would shorten a short text and let a prefix of the
  // pattern match.
  return text.size() >= pattern.size() &&
         std::ranges::equal(text.substr(0, pattern.size()), pattern, {}, ascii_upper, ascii_upper);
}

bool is_html(std::string_view text) noexcept {
  return std::ranges::any_of(kHtmlPatterns, [text](std::string_view pattern) {
    // The strict ">" ensures a byte follows the pattern. "<HTML>" matches, while "<HTML" alone and
    // "<HTMLX" do not. "<BODY>" fails "<B" but matches "<BODY".
    return text.size() > pattern.size() && starts_with_ignoring_case(text, pattern) &&
           is_tag_terminating(static_cast<std::uint8_t>(text[pattern.size()]));
  });
}

}  // namespace

std::string_view sniff_content_type(std::span<const std::uint8_t> bytes) noexcept {
  const std::string_view raw = as_text(bytes);
  // Only raw bytes are checked here, so leading white space defeats a binary signature.
  for (const Signature& signature : kSignatures) {
    if (raw.starts_with(signature.prefix)) {
      return signature.type;
    }
  }
  // For exactly eight bytes, substr(8) is empty and cannot match.
  if (raw.starts_with(kRiffPrefix) && raw.size() >= kWebpMarkerOffset &&
      raw.substr(kWebpMarkerOffset).starts_with(kWebpMarker)) {
    return "image/webp";
  }

  // All-white-space input leaves the text empty, and nothing below matches it.
  const auto first_text = std::ranges::find_if_not(bytes, is_sniff_whitespace);
  const std::string_view text = raw.substr(static_cast<std::size_t>(first_text - bytes.begin()));
  if (is_html(text)) {
    return "text/html";
  }
  // Unlike the HTML check, "<?xml" is matched case-sensitively.
  if (text.starts_with(kXmlPattern)) {
    return "text/xml";
  }
  return {};
}

std::string_view content_type_for_extension(std::string_view path) noexcept {
  // Only the last path segment is inspected, so "/v1.2/readme" has no extension.
  const std::size_t name_start = path.find_last_of('/') == std::string_view::npos
                                     ? 0
                                     : path.find_last_of('/') + 1;
  const std::string_view name = path.substr(name_start);
  // The last dot wins: "app.min.js" gives ".js".
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) {
    return {};
  }
  const std::string_view suffix = name.substr(dot);
  for (const Extension& extension : kExtensions) {
    // Equal length plus a case-insensitive prefix match means equality ignoring case: ".JS"
    // matches, ".jsx" does not.
    if (suffix.size() == extension.suffix.size() &&
        starts_with_ignoring_case(suffix, extension.suffix)) {
      return extension.type;
    }
  }
  return {};
}

std::string_view content_type_for(std::string_view path,
                                  std::span<const std::uint8_t> bytes) noexcept {
  // The bytes win: a ".txt" file starting with "<html>" is served as text/html.
  if (const std::string_view sniffed = sniff_content_type(bytes); !sniffed.empty()) {
    return sniffed;
  }
  if (const std::string_view by_extension = content_type_for_extension(path);
      !by_extension.empty()) {
    return by_extension;
  }
  return kUnknownContentType;
}

}  // namespace platform::assets
