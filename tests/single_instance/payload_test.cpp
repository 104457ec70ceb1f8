/*
 * Checks the hand-over payload. encode_payload writes the working directory and then each argument
 * after a NUL, and decode_payload reads that back for kPayloadKind. For kLegacyPayloadKind,
 * decode_payload splits at bars up to the first NUL, and for any other kind it returns nothing.
 * Invalid UTF-8 is replaced on both sides, and utf16_to_utf8 turns UTF-16 into UTF-8 with lone
 * surrogates replaced.
 */
#include "platform/single_instance/payload.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/settings/case_name.h"

namespace {

using korvana::PrintTo;

using platform::single_instance::decode_payload;
using platform::single_instance::encode_payload;
using platform::single_instance::HandOver;
using platform::single_instance::kLegacyPayloadKind;
using platform::single_instance::kPayloadKind;
using platform::single_instance::utf16_to_utf8;
using namespace std::string_literals;

constexpr const char* kProgram = "/usr/bin/korvana-workspace";
// The UTF-8 bytes that each invalid sequence becomes in these tests.
const std::string kReplacement = "\xEF\xBF\xBD";

struct PayloadCase {
  const char* name;
  HandOver hand_over;
  std::string bytes;
};

class PayloadTable : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(PayloadTable, EncodesToTheBytesAndDecodesBack) {
  const PayloadCase& c = GetParam();
  EXPECT_EQ(encode_payload(c.hand_over.cwd, c.hand_over.args), c.bytes);
  EXPECT_EQ(decode_payload(kPayloadKind, c.bytes), c.hand_over);
}

// Each NUL starts one argument: a trailing NUL is an empty last argument, and a payload with no
// NUL has no arguments.
INSTANTIATE_TEST_SUITE_P(
    Payload, PayloadTable,
    ::testing::Values(
        PayloadCase{"program_and_flag", {"/home/a", {kProgram, "--minimized"}},
                    "/home/a\0/usr/bin/korvana-workspace\0--minimized"s},
        PayloadCase{"program_path_alone", {"/home/a", {kProgram}},
                    "/home/a\0/usr/bin/korvana-workspace"s},
        PayloadCase{"empty_argument_between", {"/w", {kProgram, "", "x"}},
                    "/w\0/usr/bin/korvana-workspace\0\0x"s},
        PayloadCase{"empty_last_argument", {"/w", {kProgram, ""}},
                    "/w\0/usr/bin/korvana-workspace\0"s},
        PayloadCase{"bar_inside_an_argument", {"/w", {kProgram, "a|b"}},
                    "/w\0/usr/bin/korvana-workspace\0a|b"s},
        PayloadCase{"unreadable_working_directory", {"", {kProgram}},
                    "\0/usr/bin/korvana-workspace"s},
        PayloadCase{"no_arguments_at_all", {"/w", {}}, "/w"s},
        PayloadCase{"link_argument", {"/w", {kProgram, "korvana://open?server=a%20b"}},
                    "/w\0/usr/bin/korvana-workspace\0korvana://open?server=a%20b"s}),
    korvana::CaseName{});

TEST(Payload, InvalidUtf8IsReplacedOnBothSides) {
  // The stray 0xFF and the unfinished two-byte lead 0xC3 each become one replacement.
  EXPECT_EQ(encode_payload("/w\xFF", {"a\xC3"}), "/w" + kReplacement + "\0a"s + kReplacement);
  // E2 82 starts a three-byte sequence that never ends, and decodes to a single replacement rather
  // than one per byte.
  const auto decoded = decode_payload(kPayloadKind, "/w\0\xE2\x82"s);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, (HandOver{"/w", {kReplacement}}));
}

struct LegacyCase {
  const char* name;
  std::string bytes;
  HandOver hand_over;
};

class LegacyTable : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(LegacyTable, SplitsAtBarsUpToTheFirstNul) {
  EXPECT_EQ(decode_payload(kLegacyPayloadKind, GetParam().bytes), GetParam().hand_over);
}

// In "|/p||" the three bars give an empty directory and three arguments. A leading NUL ends the
// text at once, leaving nothing.
INSTANTIATE_TEST_SUITE_P(
    Legacy, LegacyTable,
    ::testing::Values(
        LegacyCase{"fields", "/w|/p|korvana://x"s, {"/w", {"/p", "korvana://x"}}},
        LegacyCase{"stops_at_nul", "/w|/p\0|ignored"s, {"/w", {"/p"}}},
        LegacyCase{"empty_fields_kept", "|/p||"s, {"", {"/p", "", ""}}},
        LegacyCase{"no_separator", "/w"s, {"/w", {}}},
        LegacyCase{"empty", ""s, {"", {}}},
        LegacyCase{"nul_first", "\0/w|/p"s, {"", {}}}),
    korvana::CaseName{});

TEST(Payload, OtherKindsAreIgnored) {
  // None of these kinds is decoded, even with a payload that is valid for the current kind.
  for (const std::uint32_t kind : {0U, 1541U, 1544U, 0xFFFFFFFFU}) {
    EXPECT_FALSE(decode_payload(kind, "/w\0/p"s).has_value()) << kind;
  }
}

TEST(Payload, EmptyBytesGiveAnEmptyDirectoryAndNoArguments) {
  // With no NUL there are no arguments, so the empty text is the working directory.
  EXPECT_EQ(decode_payload(kPayloadKind, ""), (HandOver{"", {}}));
}

TEST(Utf16, PairsJoinAndLoneSurrogatesBecomeReplacements) {
  EXPECT_EQ(utf16_to_utf8(u"C:\\work"), "C:\\work");
  EXPECT_EQ(utf16_to_utf8(u"\u00E9\u20AC"), "\xC3\xA9\xE2\x82\xAC");
  // A high surrogate followed by a low one joins into one four-byte sequence.
  EXPECT_EQ(utf16_to_utf8(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf16_to_utf8(std::u16string{u'a', 0xD83D}), "a" + kReplacement);
  EXPECT_EQ(utf16_to_utf8(std::u16string{0xDE00, u'b'}), kReplacement + "b");
  // The first high surrogate has no low one after it, so only that one is replaced, and the pair
  // that follows still joins.
  EXPECT_EQ(utf16_to_utf8(std::u16string{0xD83D, 0xD83D, 0xDE00}),
            kReplacement + "\xF0\x9F\x98\x80");
}

}  // namespace
