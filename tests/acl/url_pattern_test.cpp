#include "platform/acl/url_pattern.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using platform::acl::UrlPattern;
using platform::url::Url;

struct UrlCase {
  const char* pattern;
  const char* url;
  bool matches;
};

// Lets gtest print a failing parameter as "pattern vs url" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const UrlCase& c) { return out << c.pattern << " vs " << c.url; }

class UrlPatternMatch : public testing::TestWithParam<UrlCase> {};

// Both texts must parse, so a case whose text fails to parse stops at an assertion instead of
// passing as a non-match.
TEST_P(UrlPatternMatch, DecidesByTheReadRules) {
  const UrlCase& c = GetParam();
  const auto pattern = UrlPattern::parse(c.pattern);
  ASSERT_TRUE(pattern.has_value()) << pattern.error();
  const auto url = Url::parse(c.url);
  ASSERT_TRUE(url.has_value()) << c.url;
  EXPECT_EQ(pattern->matches(*url), c.matches) << c.pattern << " vs " << c.url;
}

// The scheme's default port is folded in, so https with no port and ":443" match each other while
// ":8443" does not. Host comparison ignores case, but a trailing dot or extra labels make a
// different host. http, https and wss are different schemes. Userinfo in the URL does not affect
// the match.
INSTANTIATE_TEST_SUITE_P(
    WorkspaceOrigin, UrlPatternMatch,
    testing::Values(
        // An origin followed by "/*": scheme, host and port decide; path, query and fragment do not.
        UrlCase{"https://192.0.2.7/*", "https://192.0.2.7/", true},
        UrlCase{"https://192.0.2.7/*", "https://192.0.2.7", true},
        UrlCase{"https://192.0.2.7/*", "https://192.0.2.7/app/x?y=1#z", true},
        UrlCase{"https://192.0.2.7/*", "https://192.0.2.7:443/", true},
        UrlCase{"https://192.0.2.7/*", "https://192.0.2.7:8443/", false},
        UrlCase{"https://192.0.2.7/*", "http://192.0.2.7/", false},
        UrlCase{"https://192.0.2.7/*", "https://192.0.2.8/", false},
        UrlCase{"https://192.0.2.7/*", "https://192.0.2.7.example/", false},
        UrlCase{"https://192.0.2.7/*", "wss://192.0.2.7/", false},
        UrlCase{"https://192.0.2.7/*", "https://user:pw@192.0.2.7/", true},
        UrlCase{"https://192.0.2.7:8443/*", "https://192.0.2.7:8443/x", true},
        UrlCase{"https://192.0.2.7:8443/*", "https://192.0.2.7/", false},
        UrlCase{"https://192.0.2.7:443/*", "https://192.0.2.7/", true},
        UrlCase{"http://localhost:8080/*", "http://localhost:8080/", true},
        UrlCase{"http://localhost:8080/*", "http://LOCALHOST:8080/docs", true},
        UrlCase{"http://localhost:8080/*", "http://localhost/", false},
        UrlCase{"http://localhost:8080/*", "http://localhost:8081/", false},
        UrlCase{"http://localhost:8080/*", "http://127.0.0.1:8080/", false},
        UrlCase{"http://localhost:8080/*", "https://localhost:8080/", false},
        UrlCase{"http://127.0.0.1:8080/*", "http://127.0.0.1:8080/", true},
        UrlCase{"http://[::1]:8080/*", "http://[::1]:8080/a", true},
        UrlCase{"http://[::1]:8080/*", "http://[::2]:8080/a", false},
        UrlCase{"https://Work.Example.COM/*", "https://work.example.com/", true},
        UrlCase{"https://work.example.com/*", "https://work.example.com./", false}));

// A pattern with no path or with "/" accepts any path. "/app" matches only that path, though a
// query after it is still allowed. A lone "*" may stand for the whole scheme, host or port.
INSTANTIATE_TEST_SUITE_P(
    OtherForms, UrlPatternMatch,
    testing::Values(
        // Empty pathname and "/" match every path; a literal path does not.
        UrlCase{"https://a.example", "https://a.example/deep/path", true},
        UrlCase{"https://a.example/", "https://a.example/deep/path", true},
        UrlCase{"https://a.example/app/*", "https://a.example/app/x", true},
        UrlCase{"https://a.example/app/*", "https://a.example/other", false},
        UrlCase{"https://a.example/app", "https://a.example/app?q", true},
        UrlCase{"https://a.example/app", "https://a.example/app/x", false},
        UrlCase{"https://*/*", "https://b.example/", true}, UrlCase{"https://*/*", "http://b.example/", false},
        UrlCase{"*://a.example/*", "http://a.example/", true},
        UrlCase{"https://a.example:*/*", "https://a.example:9/", true},
        // An escaped host matches only itself, pattern syntax included.
        UrlCase{"https://a\\*b.example/*", "https://a*b.example/x", true},
        UrlCase{"https://a\\*b.example/*", "https://aXb.example/x", false},
        UrlCase{"https://a\\+b.example:8443/*", "https://a+b.example:8443/", true},
        UrlCase{"http://[\\:\\:1]:8080/*", "http://[::1]:8080/a", true}));

// Only pattern-syntax characters, the backslash included, get a backslash in front; the dots of a
// host pass through unchanged.
TEST(UrlPatternEscape, EscapesPatternSyntaxOnly) {
  EXPECT_EQ(platform::acl::escape_pattern_string("a.example"), "a.example");
  EXPECT_EQ(platform::acl::escape_pattern_string("a*b+c?(d){e}:\\"), "a\\*b\\+c\\?\\(d\\)\\{e\\}\\:\\\\");
}

// The refused texts include path parameters and groups, query and fragment parts, userinfo, a port
// that is out of range or not a number, a partial host wildcard such as "*.example", an unclosed
// IPv6 bracket, a space, and an escaped "/" or "@" in the host.
TEST(UrlPatternParse, RefusesWhatItDoesNotRead) {
  for (const char* text :
       {"", "https:", "https:/a/*", "mailto:*", "https:///*", "https://a.example/:id", "https://a.example/(x)*",
        "https://a.example/*?q=1", "https://a.example/#x", "https://u@a.example/*", "https://a.example/{x}",
        "https://a.example:99999/*", "https://a.example:8x/*", "https://*.example/*", "1https://a/*",
        "https://[::1/*", "https://a b/*", "https://a\\/*", "https://a\\@b/*", "https://a\\/b/*"}) {
    EXPECT_FALSE(UrlPattern::parse(text).has_value()) << text;
  }
}

}  // namespace
