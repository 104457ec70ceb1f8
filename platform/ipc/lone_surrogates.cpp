#include "platform/ipc/lone_surrogates.h"

#include <charconv>
#include <cstddef>
#include <system_error>

namespace platform::ipc {

namespace {

constexpr std::string_view kUnicodeEscape = "\\u";
constexpr std::size_t kEscapeSize = 6;  // \uXXXX
constexpr int kHexBase = 16;
constexpr std::string_view kReplacementEscape = "\\ufffd";
constexpr unsigned kHighFirst = 0xD800;
constexpr unsigned kHighLast = 0xDBFF;
constexpr unsigned kLowFirst = 0xDC00;
constexpr unsigned kLowLast = 0xDFFF;

// The UTF-16 code unit of the "\uXXXX" escape at `at`; none when there is no such escape.
std::optional<unsigned> unicode_escape_at(std::string_view text, std::size_t at) {
  // The first test keeps `text.size() - at` from wrapping around when `at` lies past the end; six
  // characters must remain for a whole escape.
  if (at > text.size() || text.size() - at < kEscapeSize ||
      text.substr(at, kUnicodeEscape.size()) != kUnicodeEscape) {
    return std::nullopt;
  }
  const char* first = text.data() + at + kUnicodeEscape.size();
  const char* last = text.data() + at + kEscapeSize;
  unsigned unit = 0;
  const auto [end, error] = std::from_chars(first, last, unit, kHexBase);
  if (error != std::errc() || end != last) return std::nullopt;
  return unit;
}

bool is_high(unsigned unit) { return unit >= kHighFirst && unit <= kHighLast; }
bool is_low(unsigned unit) { return unit >= kLowFirst && unit <= kLowLast; }

}  // namespace

std::optional<std::string> replace_lone_surrogate_escapes(std::string_view json) {
  std::optional<std::string> replaced;
  std::size_t copied = 0;  // json up to here is in `replaced`
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '"') {
      in_string = !in_string;
      continue;
    }
    if (!in_string || c != '\\') continue;
    const auto unit = unicode_escape_at(json, i);
    if (!unit) {
      ++i;  // another escape: its character is no quotation mark or backslash of its own
      continue;
    }
    if (is_high(*unit)) {
      const auto next = unicode_escape_at(json, i + kEscapeSize);
      if (next && is_low(*next)) {
        i += 2 * kEscapeSize - 1;
        continue;
      }
    } else if (!is_low(*unit)) {
      i += kEscapeSize - 1;
      continue;
    }
    // Reached by a high unit without a low escape right after it, or by any low unit: a low that
    // follows a high was already consumed as a pair.
    if (!replaced) replaced.emplace().reserve(json.size());
    replaced->append(json.substr(copied, i - copied)).append(kReplacementEscape);
    // Moving `copied` past the six escape characters drops the original escape from the output.
    copied = i + kEscapeSize;
    i += kEscapeSize - 1;
  }
  if (replaced) replaced->append(json.substr(copied));
  return replaced;
}

}  // namespace platform::ipc
