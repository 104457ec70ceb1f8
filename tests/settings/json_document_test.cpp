/*
 * Checks parse_json_document. Each parameterised case parses a text and compares the set of JSON
 * Pointers it reports for object members named more than once. Two plain tests pin that the last
 * value of a repeated member is kept and that nesting deeper than kMaxJsonNestingDepth is refused.
 */
#include "src/settings/json_document.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/settings/case_name.h"

namespace korvana {
namespace {

using korvana::PrintTo;  // finds it for the cases declared here

// A text and the exact pointer set expected for it; an empty set means no object in the text names
// a member twice.
struct RepeatCase {
  std::string name;
  std::string text;
  std::set<std::string> repeated;
};

class RepeatedMembers : public testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatedMembers, AreReportedByPointer) {
  const auto document = parse_json_document(GetParam().text);
  ASSERT_TRUE(document) << document.error();
  EXPECT_EQ(document->repeated_members, GetParam().repeated);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatedMembers,
    testing::Values(
        RepeatCase{"none", R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})", {}},
        RepeatCase{"top", R"({"a":1,"a":2})", {"/a"}},
        RepeatCase{"nested_object", R"({"b":{"c":1,"c":{"x":[]}}})", {"/b/c"}},
        RepeatCase{"inside_array", R"([0,{"e":1,"e":1}])", {"/1/e"}},
        RepeatCase{"container_value", R"({"a":{"x":1},"a":[1]})", {"/a"}},
        RepeatCase{"pointer_escaping", R"({"x/y~z":1,"x/y~z":2})", {"/x~1y~0z"}},
        RepeatCase{"after_unescaping", R"({"ab":1,"\u0061b":2})", {"/ab"}}),
    CaseName{});

// The parsed value holds the later value even when it is a different type, here an object
// replacing the number 1.
TEST(JsonDocument, KeepsTheLastValueOfARepeatedMember) {
  const auto document = parse_json_document(R"({"a":1,"a":{"b":true}})");
  ASSERT_TRUE(document);
  EXPECT_EQ(document->value, nlohmann::json::parse(R"({"a":{"b":true}})"));
}

TEST(JsonDocument, RefusesNestingBeyondTheLimit) {
  // Builds depth opening brackets followed by depth closing ones, so depth is the nesting level;
  // for example, depth 2 gives [[]]. The test accepts the limit itself and refuses one level more.
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  EXPECT_TRUE(parse_json_document(nested(kMaxJsonNestingDepth)));
  EXPECT_FALSE(parse_json_document(nested(kMaxJsonNestingDepth + 1)));
}

}  // namespace
}  // namespace korvana
