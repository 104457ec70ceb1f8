// The page bridge's reading of a call's JSON arguments: lone UTF-16 surrogate escapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ipc/bridge_protocol.h"

namespace {

using platform::ipc::BodyKind;
using platform::ipc::decode_bridge_body;

// The decoder's output is compared byte for byte, so these constants are the UTF-8 encodings of
// the characters shown.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kGrinning = "\xF0\x9F\x98\x80";  // U+1F600

// decode_bridge_body takes raw bytes; this copies the JSON text into that form unchanged.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// There is no operator+ between const char* and string_view; wrapping the text in std::string lets
// the cases write "a" + r(kReplacement) + "b".
std::string r(std::string_view text) { return std::string(text); }

// A high surrogate with no low one after it, a low one alone, a low-then-high order and a high at
// the very end of the text each become U+FFFD. Valid pairs, in either letter case, become the
// single four-byte character. An escaped backslash followed by "ud800" is literal text, not an
// escape.
TEST(BridgeBodyTest, ALoneSurrogateEscapeReadsAsReplacementCharacter) {
  struct Case {
    const char* name;
    std::string json;       // the arguments object as the page's JSON.stringify writes it
    std::string key;        // the member to read
    std::string expected;   // its text, UTF-8
  };
  const Case cases[] = {
      {"high alone", R"({"title":"a\ud800b"})", "title", "a" + r(kReplacement) + "b"},
      {"low alone", R"({"title":"a\udc00b"})", "title", "a" + r(kReplacement) + "b"},
      {"reversed pair", R"({"title":"\udc00\ud800"})", "title",
       r(kReplacement) + r(kReplacement)},
      {"high at the end of the string", R"({"title":"a\ud83d"})", "title",
       "a" + r(kReplacement)},
      {"high at the end of the text's last string", R"({"id":1,"body":"\ud83d"})", "body",
       r(kReplacement)},
      {"valid pair untouched", R"({"title":"\ud83d\ude00"})", "title", r(kGrinning)},
      {"upper-case valid pair untouched", R"({"title":"\uD83D\uDE00"})", "title", r(kGrinning)},
      {"high before a valid pair", R"({"title":"\ud800\ud83d\ude00"})", "title",
       r(kReplacement) + r(kGrinning)},
      {"upper-case high alone", R"({"title":"\uD800x"})", "title", r(kReplacement) + "x"},
      {"high before another escape", R"({"title":"\ud800\n"})", "title",
       r(kReplacement) + "\n"},
      {"in a key", R"({"\udfff":"v"})", "\xEF\xBF\xBD", "v"},
      {"an escaped backslash is no escape", R"({"title":"\\ud800"})", "title", "\\ud800"},
      {"an escaped quotation mark keeps the string open", R"({"title":"\"\ud800"})", "title",
       "\"" + r(kReplacement)},
      {"other characters stay", R"({"title":"\u00e9 caf\u00e9 )" + r(kGrinning) + R"("})",
       "title", "\xC3\xA9 caf\xC3\xA9 " + r(kGrinning)},
  };
  for (const Case& c : cases) {
    // BodyKind::json asks for JSON decoding; on success the body holds the parsed json alternative
    // of its variant, which is read below.
    const auto body = decode_bridge_body(BodyKind::json, bytes_of(c.json));
    ASSERT_TRUE(body.has_value()) << c.name << ": " << body.error();
    const auto& json = std::get<nlohmann::json>(*body);
    // The key case shows that keys go through the same replacement, so the lookup key is U+FFFD
    // itself.
    ASSERT_TRUE(json.contains(c.key)) << c.name << ": " << json.dump();
    EXPECT_EQ(json.at(c.key).get<std::string>(), c.expected) << c.name;
  }
}

TEST(BridgeBodyTest, TextThatIsNotJsonIsStillRefused) {
  // These texts are broken in ways beyond surrogates: an unclosed string, short escapes and an
  // escape outside any string. Surrogate repair must not let any of them through.
  const char* texts[] = {
      R"({"title":"\ud800)",     // the string never ends
      R"({"title":"\ud8"})",     // a short escape
      R"({"title":"\ud800\u"})", // a high half before a short escape
      R"({"title":\ud800})",     // an escape outside a string
  };
  for (const char* text : texts) {
    const auto body = decode_bridge_body(BodyKind::json, bytes_of(text));
    ASSERT_FALSE(body.has_value()) << text;
    // Every refusal carries one fixed message, whatever made the text invalid.
    EXPECT_EQ(body.error(), "Invalid page bridge request: the arguments are not JSON") << text;
  }
}

}  // namespace
