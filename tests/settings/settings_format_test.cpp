/*
 * Tests parse_settings_text and format_settings_text together. ReadingSettings runs tables of
 * texts grouped by theme; each case holds either the Settings it must read as, or none when the
 * text must be refused. The groups cover the object form, a compact array form, repeated and
 * unknown members, the JSON text around the value, and string escapes and UTF-8. The
 * WritingSettings tests pin the exact bytes written and probe torn and invalid input. RoundTrip
 * feeds formatted text back to the parser for awkward strings.
 */
#include "src/settings/settings_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/settings/case_name.h"

namespace korvana {
namespace {

using korvana::PrintTo;  // finds it for the cases declared here

// Builds a Workspace from an origin and two optional hosts. Both hosts default to absent, so short
// cases need only the origin.
Workspace workspace(std::string origin, std::optional<std::string> auth_host = std::nullopt,
                    std::optional<std::string> office_host = std::nullopt) {
  return Workspace{std::move(origin), std::move(auth_host), std::move(office_host)};
}

// The value that an empty object or an empty array must read as.
const Settings kDefaults{};

struct ReadCase {
  std::string name;
  std::string text;
  std::optional<Settings> expected;  // none: the text is refused
};

class ReadingSettings : public testing::TestWithParam<ReadCase> {};

// A refused text only has to give an error; which error it gives is not checked.
TEST_P(ReadingSettings, GivesTheExpectedSettingsOrAnError) {
  const auto settings = parse_settings_text(GetParam().text);
  if (GetParam().expected) {
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(*settings, *GetParam().expected);
  } else {
    EXPECT_FALSE(settings);
  }
}

// Object form: members may come in any order, and a null workspace or host counts as absent.
// Member names must match exactly after unescaping, so CloseToTray is an unknown member and is
// ignored. Values are stored unchecked. A wrong type in any known member refuses the whole text
// instead of falling back to a default; for example, closeToTray given as the string "false" is
// refused, as is a workspace without an origin.
const ReadCase kObjectForm[] = {
    {"empty_object", "{}", kDefaults},
    {"only_close_to_tray", R"({"closeToTray":false})", Settings{false, std::nullopt}},
    {"only_workspace", R"({"workspace":{"origin":"https://a.example"}})",
     Settings{true, workspace("https://a.example")}},
    {"full", R"({"closeToTray":false,"workspace":{"origin":"o","authHost":"a","officeHost":"f"}})",
     Settings{false, workspace("o", "a", "f")}},
    {"members_in_any_order",
     R"({"workspace":{"officeHost":"f","origin":"o"},"closeToTray":false})",
     Settings{false, workspace("o", std::nullopt, "f")}},
    {"workspace_null", R"({"workspace":null})", kDefaults},
    {"null_hosts_are_absent", R"({"workspace":{"origin":"o","authHost":null,"officeHost":null}})",
     Settings{true, workspace("o")}},
    {"values_are_not_validated", R"({"workspace":{"origin":"not a url","authHost":"a b/_"}})",
     Settings{true, workspace("not a url", "a b/_")}},
    {"names_are_case_sensitive", R"({"CloseToTray":"yes","closeToTray":false})",
     Settings{false, std::nullopt}},
    {"names_compared_after_unescaping", R"({"close\u0054oTray":false})",
     Settings{false, std::nullopt}},
    {"close_to_tray_as_string", R"({"closeToTray":"false","workspace":{"origin":"o"}})",
     std::nullopt},
    {"close_to_tray_as_null", R"({"closeToTray":null,"workspace":{"origin":"o"}})", std::nullopt},
    {"close_to_tray_as_number", R"({"closeToTray":0})", std::nullopt},
    {"workspace_as_boolean", R"({"workspace":true})", std::nullopt},
    {"workspace_as_string", R"({"workspace":"https://a.example"})", std::nullopt},
    {"workspace_without_origin", R"({"workspace":{"authHost":"a"}})", std::nullopt},
    {"workspace_origin_null", R"({"workspace":{"origin":null}})", std::nullopt},
    {"workspace_origin_number", R"({"workspace":{"origin":1}})", std::nullopt},
    {"workspace_host_number", R"({"workspace":{"origin":"o","authHost":1}})", std::nullopt},
    {"workspace_host_object", R"({"workspace":{"origin":"o","officeHost":{}}})", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(ObjectForm, ReadingSettings, testing::ValuesIn(kObjectForm),
                         CaseName{});

// Array form: at most two elements, a boolean for closeToTray followed by the workspace as null,
// an object, or a three-element array of origin, authHost and officeHost. The three-element
// workspace array is also accepted inside the object form. Two or four elements, a null origin or
// a non-string host refuse the text. For example, [true,null,null] is refused because a third
// top-level element is not allowed.
const ReadCase kArrayForm[] = {
    {"empty_array", "[]", kDefaults},
    {"single_false", "[false]", Settings{false, std::nullopt}},
    {"with_null_workspace", "[false,null]", Settings{false, std::nullopt}},
    {"with_workspace_object", R"([true,{"origin":"o","authHost":"a"}])",
     Settings{true, workspace("o", "a")}},
    {"with_workspace_array", R"([false,["o",null,"f"]])",
     Settings{false, workspace("o", std::nullopt, "f")}},
    {"workspace_array_in_object", R"({"workspace":["o","a","f"]})",
     Settings{true, workspace("o", "a", "f")}},
    {"three_elements", "[true,null,null]", std::nullopt},
    {"first_not_boolean", "[null]", std::nullopt},
    {"workspace_array_of_two", R"({"workspace":["o","a"]})", std::nullopt},
    {"workspace_array_of_four", R"({"workspace":["o","a","f","x"]})", std::nullopt},
    {"workspace_array_origin_null", R"({"workspace":[null,"a","f"]})", std::nullopt},
    {"workspace_array_host_number", R"({"workspace":["o",1,null]})", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(ArrayForm, ReadingSettings, testing::ValuesIn(kArrayForm),
                         CaseName{});

// A known member named twice in the same object refuses the text, even when both values are equal
// or null. Unknown members may repeat and are skipped whatever they hold, including deep nesting
// and very large numbers. Known names nested inside a skipped value are not known members there,
// so repeating them passes.
const ReadCase kRepeatsAndUnknownMembers[] = {
    {"close_to_tray_twice_equal", R"({"closeToTray":false,"closeToTray":false})", std::nullopt},
    {"workspace_twice_null", R"({"workspace":null,"workspace":null})", std::nullopt},
    {"workspace_twice_differing",
     R"({"workspace":{"origin":"a"},"workspace":{"origin":"b"}})", std::nullopt},
    {"origin_twice", R"({"workspace":{"origin":"a","origin":"a"}})", std::nullopt},
    {"auth_host_twice", R"({"workspace":{"origin":"a","authHost":null,"authHost":"h"}})",
     std::nullopt},
    {"office_host_twice_in_array_form", R"([true,{"origin":"a","officeHost":"x","officeHost":"x"}])",
     std::nullopt},
    {"unknown_member_repeated", R"({"x":1,"x":[2],"closeToTray":false})",
     Settings{false, std::nullopt}},
    {"nested_unknown_members_skipped",
     R"({"extra":{"a":[1,{"b":null}],"c":-2.5e3},"closeToTray":false,
         "workspace":{"more":[[],{}],"origin":"o","n":18446744073709551615}})",
     Settings{false, workspace("o")}},
    {"known_names_inside_skipped_values_may_repeat",
     R"({"extra":{"closeToTray":1,"closeToTray":2,"origin":[],"origin":{}},"closeToTray":false})",
     Settings{false, std::nullopt}},
};
INSTANTIATE_TEST_SUITE_P(RepeatsAndUnknownMembers, ReadingSettings,
                         testing::ValuesIn(kRepeatsAndUnknownMembers),
                         CaseName{});

// Strict JSON text: only space, tab, CR and LF may surround the single value. Comments, trailing
// commas, a byte order mark, single quotes, form feed and a second value are all refused. The
// top-level value must be an object or an array; null, booleans, numbers and strings are refused.
const ReadCase kJsonText[] = {
    {"leading_and_trailing_whitespace", " \t\r\n{\"closeToTray\":false} \t\r\n",
     Settings{false, std::nullopt}},
    {"empty_text", "", std::nullopt},
    {"blank_text", " \n\t", std::nullopt},
    {"byte_order_mark", "\xEF\xBB\xBF{}", std::nullopt},
    {"text_after_value", "{} x", std::nullopt},
    {"second_value", "{}{}", std::nullopt},
    {"non_json_whitespace_after", "{}\f", std::nullopt},
    {"line_comment", "{}// note", std::nullopt},
    {"block_comment", "/* note */{}", std::nullopt},
    {"trailing_comma_object", R"({"closeToTray":false,})", std::nullopt},
    {"trailing_comma_array", "[false,]", std::nullopt},
    {"top_null", "null", std::nullopt},
    {"top_boolean", "true", std::nullopt},
    {"top_number", "1", std::nullopt},
    {"top_string", R"("{}")", std::nullopt},
    {"single_quotes", "{'closeToTray':false}", std::nullopt},
    {"truncated", R"({"closeToTray":false,"workspace":{"origin":"o")", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(JsonText, ReadingSettings, testing::ValuesIn(kJsonText),
                         CaseName{});

const ReadCase kStrings[] = {
    {"every_escape", R"({"workspace":{"origin":"\"\\\/\b\f\n\r\t\u0001\u00e9"}})",
     Settings{true, workspace("\"\\/\b\f\n\r\t\x01\xC3\xA9")}},
    {"surrogate_pair", R"({"workspace":{"origin":"\ud83d\ude00"}})",
     Settings{true, workspace("\xF0\x9F\x98\x80")}},
    {"escaped_nul", R"({"workspace":{"origin":"a\u0000b"}})",
     Settings{true, workspace(std::string("a\0b", 3))}},
    {"raw_utf8", "{\"workspace\":{\"origin\":\"b\xC3\xBC\x63her\"}}",
     Settings{true, workspace("b\xC3\xBC\x63her")}},
    {"lone_high_surrogate", R"({"workspace":{"origin":"\ud800"}})", std::nullopt},
    {"lone_low_surrogate", R"({"workspace":{"origin":"\udc00x"}})", std::nullopt},
    {"raw_control_character", "{\"workspace\":{\"origin\":\"a\x01\"}}", std::nullopt},
    {"unknown_escape", R"({"workspace":{"origin":"\x41"}})", std::nullopt},
    {"invalid_byte", "{\"workspace\":{\"origin\":\"\xFF\"}}", std::nullopt},
    {"overlong_encoding", "{\"workspace\":{\"origin\":\"\xC0\xAF\"}}", std::nullopt},
    {"encoded_surrogate", "{\"workspace\":{\"origin\":\"\xED\xA0\x80\"}}", std::nullopt},
    {"truncated_sequence", "{\"workspace\":{\"origin\":\"\xE2\x82\"}}", std::nullopt},
    {"invalid_utf8_in_member_name", "{\"\xFF\":1}", std::nullopt},
    {"invalid_utf8_in_skipped_value", "{\"x\":\"\xFF\",\"closeToTray\":false}", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Strings, ReadingSettings, testing::ValuesIn(kStrings),
                         CaseName{});

// Here the writer emits both members with two-space indentation and no final newline, and writes
// an absent workspace as null.
TEST(WritingSettings, WithoutWorkspaceIsExactlyFourLines) {
  EXPECT_EQ(format_settings_text(Settings{true, std::nullopt}),
            "{\n"
            "  \"closeToTray\": true,\n"
            "  \"workspace\": null\n"
            "}");
}

// The workspace members come out in a fixed order: origin, authHost, officeHost. An absent host is
// written as null rather than left out.
TEST(WritingSettings, WithWorkspaceWritesEveryKeyInOrder) {
  const Settings settings{false, workspace("https://127.0.0.1:8443", "127.0.0.1:8444")};
  EXPECT_EQ(format_settings_text(settings),
            "{\n"
            "  \"closeToTray\": false,\n"
            "  \"workspace\": {\n"
            "    \"origin\": \"https://127.0.0.1:8443\",\n"
            "    \"authHost\": \"127.0.0.1:8444\",\n"
            "    \"officeHost\": null\n"
            "  }\n"
            "}");
}

TEST(WritingSettings, EscapesOnlyWhatJsonRequires) {
  const Settings settings{true, workspace("\"\\/\b\t\n\f\r\x01\x1F\x7F\xC3\xA9", "\x0B")};
  EXPECT_EQ(format_settings_text(settings),
            "{\n"
            "  \"closeToTray\": true,\n"
            "  \"workspace\": {\n"
            "    \"origin\": \"\\\"\\\\/\\b\\t\\n\\f\\r\\u0001\\u001f\x7F\xC3\xA9\",\n"
            "    \"authHost\": \"\\u000b\",\n"
            "    \"officeHost\": null\n"
            "  }\n"
            "}");
}

// The writer does not refuse text that is not valid UTF-8. Reading its output back gives one
// replacement character for each of the two invalid bytes after 'a'.
TEST(WritingSettings, InvalidUtf8BecomesReplacementCharacters) {
  const std::string text = format_settings_text(Settings{true, workspace("a\xFF\xC3")});
  const auto read = parse_settings_text(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->workspace->origin, "a\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Cuts the written file at every length short of its full size, as an interrupted write would
// leave it, and requires each cut to be refused. The text only becomes a complete value with its
// final closing brace, so even the cut one byte short fails.
TEST(WritingSettings, EveryTornPrefixOfAWrittenFileIsRefused) {
  const std::string text = format_settings_text(
      Settings{false, workspace("https://127.0.0.1:8443", "127.0.0.1:8444", "docs.example")});
  for (std::size_t length = 0; length < text.size(); ++length) {
    EXPECT_FALSE(parse_settings_text(std::string_view(text).substr(0, length)))
        << "prefix of " << length << " bytes";
  }
}

class RoundTrip : public testing::TestWithParam<std::string> {};

// Each text fills every string field at once, and the second Settings leaves authHost absent.
// Formatting and then parsing must give back equal Settings.
TEST_P(RoundTrip, ReadsBackTheSameValues) {
  const std::string& text = GetParam();
  for (const Settings& settings : {Settings{false, workspace(text, text, text)},
                                   Settings{true, workspace(text, std::nullopt, text)}}) {
    const auto read = parse_settings_text(format_settings_text(settings));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, settings);
  }
}

// Texts that stress the writer's escaping: quotes, backslashes, control characters, line
// separators, the empty string and text that looks like a comment. The NUL case is built with an
// explicit length of 10, so the string is not cut at the NUL.
INSTANTIATE_TEST_SUITE_P(Texts, RoundTrip,
                         testing::Values("https://a.example:8443", "quo\"te", "back\\slash",
                                         "\\\"\\\"", "tab\there", "new\nline\r\n",
                                         std::string("nul\0inside", 10), "\x01\x1F\x7F",
                                         "\xE2\x80\xA8\xF0\x9F\x98\x80", "", "/*x*/"));

}  // namespace
}  // namespace korvana
