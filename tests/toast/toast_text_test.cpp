// The text rules every form of the desktop notification shares.
#include <gtest/gtest.h>

#include <string>

#include "platform/toast/toast_text.h"

namespace {

using platform::toast::cut_to_code_points;
using platform::toast::escape_markup;

// Concatenates `piece` `times` times, and gives an empty string when `times` is 0. Cases can then
// state long inputs briefly: repeat("a", 199) is 199 bytes.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

// The limit counts code points, not bytes or UTF-16 units. Six two-byte characters with limit 5
// keep five characters, which is 10 bytes. Two hundred four-byte characters fit a limit of 200,
// though each would take two 16-bit units.
TEST(CutToCodePointsTest, KeepsWholeCharactersUpToTheLimit) {
  const std::string two = "\xC3\xA9";              // U+00E9
  const std::string three = "\xE2\x82\xAC";        // U+20AC
  const std::string four = "\xF0\x9F\x98\x80";     // U+1F600, beyond the 16-bit range
  const std::string joined = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up + skin tone: two
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  // Each case gives text and limit with the exact prefix expected. The cut never falls inside one
  // UTF-8 sequence, but it may separate two code points that display as one symbol.
  const Case cases[] = {
      {"empty", "", 5, ""},
      {"shorter", "abc", 5, "abc"},
      {"exactly the limit", "abcde", 5, "abcde"},
      {"longer", "abcdefg", 5, "abcde"},
      {"limit zero", "abc", 0, ""},
      {"two-byte characters", repeat(two, 6), 5, repeat(two, 5)},
      {"three-byte characters", "ab" + repeat(three, 4), 5, "ab" + repeat(three, 3)},
      {"four-byte characters count once", repeat(four, 200), 200, repeat(four, 200)},
      {"four-byte character after the cut", repeat("a", 199) + four + four, 200,
       repeat("a", 199) + four},
      {"a sequence of two code points is cut between them", "x" + joined, 2,
       "x\xF0\x9F\x91\x8D"},
      {"line breaks and controls count as characters", "a\nb\tc\x01", 4, "a\nb\t"},
  };
  // The case name goes into the failure message, since the texts themselves are often unreadable
  // bytes.
  for (const Case& c : cases) {
    EXPECT_EQ(cut_to_code_points(c.text, c.limit), c.expected) << c.name;
  }
}

// Only & < > " ' are replaced; controls and UTF-8 sequences pass through unchanged. Escaping is
// not idempotent: "&amp;" gains a second layer and becomes "&amp;amp;".
TEST(EscapeMarkupTest, EscapesTheFiveMarkupCharactersOnly) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"<b>&", "&lt;b&gt;&amp;"},
      {"\"quoted\" and 'single'", "&quot;quoted&quot; and &apos;single&apos;"},
      {"&amp;", "&amp;amp;"},
      {"line\nbreak\r\tand \x01 control", "line\nbreak\r\tand \x01 control"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80 <", "caf\xC3\xA9 \xF0\x9F\x98\x80 &lt;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escape_markup(c.text), c.expected) << c.text;
  }
}

}  // namespace
