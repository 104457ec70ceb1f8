/*
 * Tests trim_unicode_white_space. The named cases cover ASCII, Unicode white space, look-alikes
 * and invalid byte sequences. An exhaustive test then wraps every Unicode scalar value in its own
 * UTF-8 form and compares the result with a literal list of the White_Space property.
 */
#include "src/workspace/white_space.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/settings/case_name.h"

namespace korvana {
namespace {

using korvana::PrintTo;  // finds it for the cases declared here

struct TrimCase {
  std::string name;
  std::string text;
  std::string trimmed;
};

class Trimming : public testing::TestWithParam<TrimCase> {};

TEST_P(Trimming, RemovesWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trim_unicode_white_space(GetParam().text), GetParam().trimmed);
}

// Trimming stops at the first bytes that do not form a valid white-space character, so invalid and
// overlong sequences are kept along with everything inside them. In invalid_bytes_stop_trimming
// only the outer ASCII spaces go. A lone continuation byte is kept, while the valid two-byte space
// after it is removed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Trimming,
    testing::Values(
        TrimCase{"empty", "", ""},
        TrimCase{"nothing_to_trim", "a b", "a b"},
        TrimCase{"ascii", "\t\n\v\f\r a b \r\n", "a b"},
        TrimCase{"only_white_space", "\xE3\x80\x80\xC2\xA0 \xC2\x85", ""},
        TrimCase{"no_break_and_ideographic", "\xC2\xA0x\xE3\x80\x80", "x"},
        TrimCase{"ogham_and_general_punctuation",
                 "\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A" "x" "\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F",
                 "x"},
        TrimCase{"next_line", "\xC2\x85x\xC2\x85", "x"},
        // Not White_Space: zero width space, Mongolian vowel separator, byte-order mark.
        TrimCase{"zero_width_space_kept", "\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},
        TrimCase{"mongolian_vowel_separator_kept", "\xE1\xA0\x8Ex", "\xE1\xA0\x8Ex"},
        TrimCase{"byte_order_mark_kept", "\xEF\xBB\xBFx ", "\xEF\xBB\xBFx"},
        TrimCase{"invalid_bytes_stop_trimming", " \xFF \xA0 ", "\xFF \xA0"},
        TrimCase{"overlong_space_is_not_space", "\xC0\xA0x", "\xC0\xA0x"},
        TrimCase{"lone_continuation_byte_before_space_at_end", "x\xA0\xC2\xA0", "x\xA0"}),
    CaseName{});

// Encodes one code point as UTF-8: one byte below 0x80, two below 0x800, three below 0x10000, four
// otherwise. For example, U+00E9 gives 0xC0|0x03 = 0xC3 followed by 0x80|0x29 = 0xA9. Surrogates
// are not rejected here; the caller skips them.
std::string utf8(char32_t code_point) {
  std::string out;
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

// The White_Space property as Unicode's PropList.txt lists it, in ranges.
bool listed_as_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Walks all 0x110000 code points except the surrogates. Each one placed on both sides of 'x' must
// trim to "x" exactly when the list calls it White_Space; otherwise the text must come back
// unchanged. ASSERT stops at the first mismatch and prints its code point in hex.
TEST(Trimming, RemovesExactlyTheWhiteSpaceCharactersOfEveryPlane) {
  constexpr char32_t kLastCodePoint = 0x10FFFF;
  for (char32_t c = 0; c <= kLastCodePoint; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) {
      continue;  // surrogates have no UTF-8 form
    }
    const std::string encoded = utf8(c);
    const std::string text = encoded + "x" + encoded;
    const std::string expected = listed_as_white_space(c) ? "x" : text;
    ASSERT_EQ(trim_unicode_white_space(text), expected) << "U+" << std::hex << unsigned(c);
  }
}

}  // namespace
}  // namespace korvana
