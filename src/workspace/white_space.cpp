#include "src/workspace/white_space.h"

#include <algorithm>
#include <array>

namespace korvana {
namespace {

// The UTF-8 forms of every code point with the White_Space property (Unicode PropList.txt).
// An encoded character begins with a byte that no other character's encoding has inside it, so
// matching these at either end of a text never splits a character.
constexpr auto kWhiteSpace = std::to_array<std::string_view>({
    "\t",           "\n",           "\v",           "\f",           "\r",
    " ",            "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80",
    "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"});

[[nodiscard]] std::size_t white_space_at_front(std::string_view text) {
  const auto found = std::ranges::find_if(
      kWhiteSpace, [text](std::string_view space) { return text.starts_with(space); });
  return found == kWhiteSpace.end() ? 0 : found->size();
}

[[nodiscard]] std::size_t white_space_at_back(std::string_view text) {
  const auto found = std::ranges::find_if(
      kWhiteSpace, [text](std::string_view space) { return text.ends_with(space); });
  return found == kWhiteSpace.end() ? 0 : found->size();
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
  while (const std::size_t length = white_space_at_front(text)) {
    text.remove_prefix(length);
  }
  while (const std::size_t length = white_space_at_back(text)) {
    text.remove_suffix(length);
  }
  return text;
}

}  // namespace korvana
