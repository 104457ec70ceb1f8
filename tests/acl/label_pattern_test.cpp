/*
 * Tests LabelPattern::parse and matches, along with wildcard_match. Label patterns are globs over
 * the whole label and are case-sensitive: * matches any run, ? matches one character, [...]
 * matches a class, [!...] negates it, a leading ] is literal inside a class and a backslash
 * escapes. Malformed patterns are refused at parse time. wildcard_match treats only * as special.
 */
#include "platform/acl/label_pattern.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using platform::acl::LabelPattern;
using platform::acl::wildcard_match;

struct LabelCase {
  const char* pattern;
  const char* label;
  bool matches;
};

std::ostream& operator<<(std::ostream& out, const LabelCase& c) {
  return out << '"' << c.pattern << "\" vs \"" << c.label << '"';
}

class LabelPatternMatch : public testing::TestWithParam<LabelCase> {};

// A parse failure stops the case before matching; every pattern in the table is expected to parse.
TEST_P(LabelPatternMatch, MatchesTheWholeLabel) {
  const LabelCase& c = GetParam();
  const auto pattern = LabelPattern::parse(c.pattern);
  ASSERT_TRUE(pattern.has_value()) << pattern.error();
  EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " vs " << c.label;
}

// For example, "*a*a*" matches banana, which has three a's, but "*a*a*a*a" needs four and fails.
// "w*" matches "w" because * can be empty, and "[]]" matches "]".
INSTANTIATE_TEST_SUITE_P(Cases, LabelPatternMatch,
                         testing::Values(
                             // Literal patterns: whole label, case-sensitive.
                             LabelCase{"main", "main", true}, LabelCase{"main", "Main", false},
                             LabelCase{"main", "main ", false}, LabelCase{"main", "mai", false},
                             LabelCase{"main", "xmain", false}, LabelCase{"main", "", false},
                             // "*" takes every label, the empty one and popups included.
                             LabelCase{"*", "main", true}, LabelCase{"*", "w1", true},
                             LabelCase{"*", "w123", true}, LabelCase{"*", "", true},
                             LabelCase{"w*", "w1", true}, LabelCase{"w*", "w", true},
                             LabelCase{"w*", "main", false}, LabelCase{"*n", "main", true},
                             LabelCase{"m*n", "main", true}, LabelCase{"m*n", "mainx", false},
                             LabelCase{"*a*a*", "banana", true}, LabelCase{"*a*a*a*a", "banana", false},
                             LabelCase{"w?", "w1", true}, LabelCase{"w?", "w12", false},
                             LabelCase{"w[0-9]", "w7", true}, LabelCase{"w[0-9]", "wx", false},
                             LabelCase{"w[!0-9]", "wx", true}, LabelCase{"w[!0-9]", "w7", false},
                             LabelCase{"[]]", "]", true}, LabelCase{"\\*", "*", true},
                             LabelCase{"\\*", "main", false}));

TEST(LabelPatternParse, RefusesMalformedPatterns) {
  // Refused patterns: an unclosed class, a lone "[", a trailing backslash and a reversed range.
  for (const char* text : {"w[0-9", "[", "\\", "w[9-0]"}) {
    EXPECT_FALSE(LabelPattern::parse(text).has_value()) << text;
  }
}

TEST(WildcardMatch, StarIsTheOnlySpecialCharacter) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  for (const Case& c : {Case{"*", "", true}, Case{"*", "/a/b?c", true}, Case{"/*", "/", true},
                        Case{"/*", "/app/x", true}, Case{"/*", "", false}, Case{"/app/*", "/app", false},
                        Case{"/app/*", "/app/", true}, Case{"/a?c", "/abc", false}, Case{"/a?c", "/a?c", true}}) {
    EXPECT_EQ(wildcard_match(c.pattern, c.text), c.matches) << c.pattern << " vs " << c.text;
  }
}

}  // namespace
