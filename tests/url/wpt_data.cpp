#include "wpt_data.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace korvana::url_test {
namespace {

constexpr std::size_t kEscapeLength = 6;  // \uXXXX
constexpr unsigned kHighSurrogateFirst = 0xD800;
constexpr unsigned kLowSurrogateFirst = 0xDC00;
constexpr unsigned kSurrogateLast = 0xDFFF;

std::optional<unsigned> unicode_escape_at(const std::string& text, std::size_t pos) {
  if (pos + kEscapeLength > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') {
    return std::nullopt;
  }
  unsigned value = 0;
  for (std::size_t i = pos + 2; i < pos + kEscapeLength; ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a') + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A') + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

bool is_high_surrogate(unsigned v) { return v >= kHighSurrogateFirst && v < kLowSurrogateFirst; }
bool is_low_surrogate(unsigned v) { return v >= kLowSurrogateFirst && v <= kSurrogateLast; }

}  // namespace

std::filesystem::path wpt_dir() { return KORVANA_WPT_URL_DIR; }

std::string replace_lone_surrogate_escapes(const std::string& json_text) {
  std::string out;
  out.reserve(json_text.size());
  for (std::size_t i = 0; i < json_text.size(); ++i) {
    if (json_text[i] != '\\' || i + 1 >= json_text.size()) {
      out.push_back(json_text[i]);
      continue;
    }
    const auto unit = unicode_escape_at(json_text, i);
    if (!unit) {
      // Another escape: copy it whole so an escaped backslash is not read as a new escape.
      out.push_back(json_text[i]);
      out.push_back(json_text[i + 1]);
      ++i;
      continue;
    }
    if (is_high_surrogate(*unit)) {
      const auto next = unicode_escape_at(json_text, i + kEscapeLength);
      if (next && is_low_surrogate(*next)) {
        out.append(json_text, i, 2 * kEscapeLength);
        i += 2 * kEscapeLength - 1;
        continue;
      }
      out += "\\uFFFD";
    } else if (is_low_surrogate(*unit)) {
      out += "\\uFFFD";
    } else {
      out.append(json_text, i, kEscapeLength);
    }
    i += kEscapeLength - 1;
  }
  return out;
}

std::expected<nlohmann::json, std::string> load_wpt_file(const std::string& name) {
  const std::filesystem::path path = wpt_dir() / name;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::unexpected("cannot open " + path.string());
  }
  std::ostringstream text;
  text << file.rdbuf();
  auto json = nlohmann::json::parse(replace_lone_surrogate_escapes(text.str()), nullptr, false);
  if (json.is_discarded()) {
    return std::unexpected("cannot read JSON in " + path.string());
  }
  return json;
}

}  // namespace korvana::url_test
