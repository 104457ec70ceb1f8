// Cases the conformance data lacks: form data, blob origins, the record accessors.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/url/url.h"
#include "wpt_data.h"

namespace korvana::url_test {
namespace {

using platform::url::Url;
using Pairs = std::vector<std::pair<std::string, std::string>>;

struct FormParseCase {
  std::string_view input;
  Pairs expected;
};

// Empty pieces between '&' are dropped, and a name without '=' gets an empty value. Only the first
// '=' splits, '+' means a space, and a bad percent escape stays literal. Decoded bytes that are
// not valid UTF-8 become U+FFFD, and repeated names keep their order.
TEST(FormUrlencoded, ParsesPairsInOrder) {
  const FormParseCase cases[] = {
      {"", {}},
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"&&a=1&&", {{"a", "1"}}},
      {"name", {{"name", ""}}},
      {"=value", {{"", "value"}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"a+b=c+d", {{"a b", "c d"}}},
      {"%2B=%26%3D", {{"+", "&="}}},
      {"a=%zz%4", {{"a", "%zz%4"}}},
      {"x=%C3%A9", {{"x", "\xC3\xA9"}}},
      {"x=%FF", {{"x", "\xEF\xBF\xBD"}}},        // invalid UTF-8 becomes U+FFFD
      {"x=%E2%82", {{"x", "\xEF\xBF\xBD"}}},     // truncated sequence: one U+FFFD
      {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
  };
  // The input goes into the message because several expected pair lists look alike.
  for (const auto& test : cases) {
    EXPECT_EQ(platform::url::parse_form_urlencoded(test.input), test.expected)
        << "input: " << test.input;
  }
}

struct FormSerializeCase {
  Pairs input;
  std::string_view expected;
};

// A space becomes '+'. Bytes other than alphanumerics and *-._ are percent-encoded in upper-case
// hex. Invalid UTF-8 is first replaced, so 0xFF turns into EF BF BD and then "%EF%BF%BD".
TEST(FormUrlencoded, SerializesWithFormEncodeSet) {
  const FormSerializeCase cases[] = {
      {{}, ""},
      {{{"", ""}}, "="},
      {{{"a", "1"}, {"b", "2"}}, "a=1&b=2"},
      {{{"a b", "c+d"}}, "a+b=c%2Bd"},
      {{{"*-._", "!~'()"}}, "*-._=%21%7E%27%28%29"},
      {{{"k", "&=#?/"}}, "k=%26%3D%23%3F%2F"},
      {{{"\xC3\xA9", "\xE2\x82\xAC"}}, "%C3%A9=%E2%82%AC"},
      {{{"bad", "\xFF"}}, "bad=%EF%BF%BD"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(platform::url::serialize_form_urlencoded(test.input), test.expected);
  }
}

// The pairs use the characters the form syntax relies on ('+', '=', '&', '%', empty strings) and
// controls. Any escaping slip shows up as a different pair list after the round trip.
TEST(FormUrlencoded, SerializedFormParsesBack) {
  const Pairs pairs = {{"a b", "1+1=2"}, {"", ""}, {"&", "%"}, {"\xE2\x82\xAC", "\n\t"}};
  EXPECT_EQ(platform::url::parse_form_urlencoded(platform::url::serialize_form_urlencoded(pairs)),
            pairs);
}

struct OriginCase {
  std::string_view input;
  std::string_view origin;
};

// A blob URL takes its inner URL's origin only when the inner scheme is http or https. Other inner
// schemes, a nested blob and an unparseable inner part all give "null". The default port 443 is
// dropped and upper case is lowered. The later rows check non-blob URLs: file, custom and data
// schemes give "null".
TEST(UrlOrigin, BlobUrlsTakeTheInnerHttpOrigin) {
  const OriginCase cases[] = {
      {"blob:https://example.com:443/uuid", "https://example.com"},
      {"blob:http://example.com:8080/uuid", "http://example.com:8080"},
      {"blob:HTTPS://EXAMPLE.COM/x", "https://example.com"},
      {"blob:ftp://example.com/x", "null"},
      {"blob:ws://example.com/x", "null"},
      {"blob:file:///tmp/x", "null"},
      {"blob:blob:https://example.com/x", "null"},
      {"blob:not a url", "null"},
      {"blob:", "null"},
      {"https://user:pw@example.com:8443/p?q#f", "https://example.com:8443"},
      {"wss://[::1]:443/", "wss://[::1]"},
      {"file:///etc/hosts", "null"},
      {"korvana://open?server=x", "null"},
      {"data:text/plain,hi", "null"},
  };
  for (const auto& test : cases) {
    const auto url = Url::parse(test.input);
    ASSERT_TRUE(url.has_value()) << test.input;
    EXPECT_EQ(url->origin(), test.origin) << test.input;
  }
}

TEST(UrlRecord, ExposesTheParsedRecord) {
  const auto url = Url::parse("HTTPS://u:p@Example.COM:8443/a?b#c");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->port_number(), 8443);
  EXPECT_TRUE(url->has_host());
  EXPECT_TRUE(url->is_special());
  EXPECT_TRUE(url->has_credentials());
  EXPECT_FALSE(url->has_opaque_path());

  const auto default_port = Url::parse("https://example.com:443/");
  ASSERT_TRUE(default_port.has_value());
  EXPECT_EQ(default_port->port_number(), std::nullopt);

  const auto opaque = Url::parse("mailto:someone@example.com");
  ASSERT_TRUE(opaque.has_value());
  EXPECT_FALSE(opaque->has_host());
  EXPECT_FALSE(opaque->is_special());
  EXPECT_TRUE(opaque->has_opaque_path());

  const auto empty_host = Url::parse("file:///x");
  ASSERT_TRUE(empty_host.has_value());
  EXPECT_TRUE(empty_host->has_host());
  EXPECT_EQ(empty_host->hostname(), "");
}

// Every refused input must carry a non-empty message, for example a port of 99999 above 65535. A
// base that fails to parse must be named in the message, which is checked by searching for "base".
TEST(UrlParse, FailureCarriesAMessage) {
  for (const std::string_view input : {"", "no scheme", "https://", "http://[::1", "https://a b/",
                                       "http://example.com:99999/"}) {
    const auto url = Url::parse(input);
    ASSERT_FALSE(url.has_value()) << input;
    EXPECT_FALSE(url.error().message.empty()) << input;
  }
  const auto bad_base = Url::parse("/x", std::string_view("not a base"));
  ASSERT_FALSE(bad_base.has_value());
  EXPECT_NE(bad_base.error().message.find("base"), std::string::npos);
}

constexpr std::string_view kReplacement = "%EF%BF%BD";  // U+FFFD, percent-encoded

// Concatenates `count` copies of the percent-encoded replacement character, so 3 gives 27
// characters.
std::string replacements(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += kReplacement;
  }
  return out;
}

struct Utf8Case {
  std::string_view input;
  std::string expected_href;  // empty: the parse fails
};

// Ill-formed bytes are decoded with one U+FFFD per invalid piece before percent-encoding. Overlong
// C0 AF gives two and the surrogate ED A0 80 gives three, while the truncated E2 82 gives one. In
// E2 tab 82 AC, the tab breaks the sequence before tabs are removed, so three replacements result.
// Hosts refuse U+FFFD, so those parses fail.
TEST(UrlParse, IllFormedUtf8DecodesAsReplacementCharacters) {
  const Utf8Case cases[] = {
      {"https://h/\xFF", "https://h/" + replacements(1)},
      {"https://h/\xC0\xAF", "https://h/" + replacements(2)},          // overlong form
      {"https://h/\xED\xA0\x80", "https://h/" + replacements(3)},     // surrogate
      {"https://h/\xE2\x82", "https://h/" + replacements(1)},          // truncated at the end
      {"https://h/\xE2\x82x", "https://h/" + replacements(1) + "x"},   // truncated mid-input
      {"https://h/\xE2\t\x82\xAC", "https://h/" + replacements(3)},  // decoded before tabs go
      {"https://h/\xF4\x90\x80\x80", "https://h/" + replacements(4)},  // above U+10FFFF
      {"https://h/?\xF0\x9F\x98", "https://h/?" + replacements(1)},
      {"https://h/#\x80", "https://h/#" + replacements(1)},
      {"https://\xFF@h/", "https://" + replacements(1) + "@h/"},
      {"sc:\xFF", "sc:" + replacements(1)},
      {"sc://\xFF/", "sc://" + replacements(1) + "/"},
      {"https://h/\xC3\xA9", "https://h/%C3%A9"},                     // well-formed stays
      {"https://\xFF/", ""},     // U+FFFD is not allowed in a domain
      {"https://%FF/", ""},       // nor after percent-decoding
      {"https://a%C3/", ""},
  };
  for (const auto& test : cases) {
    const auto url = Url::parse(test.input);
    // An empty expected href marks a case whose parse must fail.
    if (test.expected_href.empty()) {
      EXPECT_FALSE(url.has_value()) << test.input;
      continue;
    }
    ASSERT_TRUE(url.has_value()) << test.input << ": " << url.error().message;
    EXPECT_EQ(url->href(), test.expected_href) << test.input;
  }
}

// Setters decode ill-formed bytes the same way as the parser. The host setter refuses a value that
// decodes to U+FFFD and keeps "h".
TEST(UrlSetters, IllFormedUtf8DecodesAsReplacementCharacters) {
  auto url = Url::parse("https://user@h/p?q#f");
  ASSERT_TRUE(url.has_value());
  url->set_pathname("\xFF");
  url->set_search("\xC3");
  url->set_hash("\xE2\x82");
  url->set_username("\x80");
  EXPECT_EQ(url->href(), "https://" + replacements(1) + "@h/" + replacements(1) + "?" +
                             replacements(1) + "#" + replacements(1));
  url->set_host("\xFF");
  EXPECT_EQ(url->hostname(), "h");
}

struct DomainCase {
  std::string_view domain;
  bool be_strict;
  std::string_view expected;  // empty: failure
};

// Strict mode adds STD3 character rules and DNS length limits. An underscore, an empty label and a
// 64-character label (one over the 63 limit) pass only when not strict. An empty domain fails even
// when not strict, since an empty expected marks failure.
TEST(DomainToAscii, StrictnessGovernsStd3RulesAndDnsLength) {
  const std::string long_label(64, 'a');
  const DomainCase cases[] = {
      {"EXAMPLE.com", false, "example.com"},
      {"EXAMPLE.com", true, "example.com"},
      {"a_b.com", false, "a_b.com"},
      {"a_b.com", true, ""},
      {"a..b", false, "a..b"},
      {"a..b", true, ""},
      {long_label, false, long_label},
      {long_label, true, ""},
      {"xn--a", false, "xn--a"},     // ASCII input is only lower-cased when not strict
      {"xn--a", true, ""},
      {"b\xC3\xBC" "cher.de", true, "xn--bcher-kva.de"},
      {"", false, ""},
  };
  for (const auto& test : cases) {
    const auto result = platform::url::domain_to_ascii(test.domain, test.be_strict);
    // An empty expected string stands for failure, so no case can expect an empty result.
    if (test.expected.empty()) {
      EXPECT_FALSE(result.has_value()) << test.domain << " strict=" << test.be_strict;
    } else {
      ASSERT_TRUE(result.has_value()) << test.domain << " strict=" << test.be_strict;
      EXPECT_EQ(*result, test.expected) << test.domain << " strict=" << test.be_strict;
    }
  }
}

struct EquivalentDomains {
  std::string_view domain;
  std::string_view same_as;
};

TEST(DomainToAscii, NewerUnicodeMappingsApply) {
  // Code points that current UTS #46 maps or ignores, whatever the ICU version underneath.
  const EquivalentDomains cases[] = {
      {"\xF0\xAF\xA1\xB4.com", "\xE5\xBD\x93.com"},          // U+2F874 -> U+5F53
      {"\xF0\xAF\xA4\x9F.com", "\xF0\xA4\x8E\xAB.com"},     // U+2F91F -> U+243AB
      {"\xF0\xAF\xA5\x9F.com", "\xE7\xAB\xAE.com"},          // U+2F95F -> U+7AEE
      {"\xF0\xAF\xA6\xBF.com", "\xE4\x97\x97.com"},          // U+2F9BF -> U+45D7
      {"a\xE2\x81\xAA\xE2\x81\xAF" "b.com", "ab.com"},          // U+206A, U+206F ignored
      {"\xE1\xBA\x9E" "x.com", "\xC3\x9Fx.com"},               // U+1E9E -> U+00DF
  };
  // Compares two conversions rather than a fixed ASCII form, so the test only needs the mapped or
  // ignored code points to reach the same result as their targets.
  for (const auto& test : cases) {
    const auto result = platform::url::domain_to_ascii(test.domain);
    const auto expected = platform::url::domain_to_ascii(test.same_as);
    ASSERT_TRUE(expected.has_value()) << test.same_as;
    ASSERT_TRUE(result.has_value()) << test.domain << ": " << result.error().message;
    EXPECT_EQ(*result, *expected) << test.domain;
  }
}

struct EscapeCase {
  std::string_view json;
  std::string_view expected;
};

TEST(WptData, LoneSurrogateEscapesBecomeReplacementCharacters) {
  const EscapeCase cases[] = {
      {R"("\uD800")", R"("\uFFFD")"},
      {R"("\uDC00\uD800x")", R"("\uFFFD\uFFFDx")"},
      {R"("\uD83D\uDE00")", R"("\uD83D\uDE00")"},
      {R"("\\uD800")", R"("\\uD800")"},     // an escaped backslash, not an escape
      {R"("a\u0041\n")", R"("a\u0041\n")"},
      {R"("\uD800)", R"("\uFFFD)"},           // at the very end
  };
  for (const auto& test : cases) {
    EXPECT_EQ(replace_lone_surrogate_escapes(std::string(test.json)), test.expected) << test.json;
  }
}

}  // namespace
}  // namespace korvana::url_test
