#include "src/workspace/white_space.h"

#include <gtest/gtest.h>

#include "tests/settings/case_name.h"

#include <string>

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

}  // namespace
}  // namespace korvana
