/*
 * Checks that the toast document builder gives the exact expected XML for each table row, that a
 * title is cut to its limit before it is escaped, and that the running system's version picks the
 * generic template. The table rows run through one parameterized suite, with `korvana::CaseName`
 * passed as the name generator.
 */
#include "platform/windows/toast/toast_document.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/toast/toast_text.h"
#include "tests/settings/case_name.h"

namespace {

using korvana::PrintTo;
using platform::windows::toast::toast_document;

// One row: a major version, the title and body passed to `toast_document`, and the whole document
// expected back.
struct DocumentCase {
  const char* name;
  unsigned major;
  std::string title;
  std::string body;
  std::string document;
};

// Major 10 gets "ToastGeneric" and 6 gets "ToastText04". Empty lines stay as empty elements.
// Markup is escaped, so "<b>&'" becomes "&lt;b&gt;&amp;&apos;". The last row uses ordinary string
// literals so that the newline, tab and control byte are real characters and pass through
// unchanged.
const DocumentCase kDocumentCases[] = {
    {"Windows10", 10, "Mail", "Two new messages",
     R"(<toast><visual><binding template="ToastGeneric"><text id="1">Mail</text>)"
     R"(<text id="2">Two new messages</text></binding></visual></toast>)"},
    {"Windows81", 6, "Mail", "Hi",
     R"(<toast><visual><binding template="ToastText04"><text id="1">Mail</text>)"
     R"(<text id="2">Hi</text></binding></visual></toast>)"},
    {"EmptyLinesKept", 10, "", "",
     R"(<toast><visual><binding template="ToastGeneric"><text id="1"></text>)"
     R"(<text id="2"></text></binding></visual></toast>)"},
    {"MarkupShownLiterally", 10, "<b>&'", "a \"quote\" <i>",
     R"(<toast><visual><binding template="ToastGeneric"><text id="1">&lt;b&gt;&amp;&apos;</text>)"
     R"(<text id="2">a &quot;quote&quot; &lt;i&gt;</text></binding></visual></toast>)"},
    {"LineBreaksAndControlsUnchanged", 10, "a\nb", "\t\x01",
     "<toast><visual><binding template=\"ToastGeneric\"><text id=\"1\">a\nb</text>"
     "<text id=\"2\">\t\x01</text></binding></visual></toast>"},
};

class ToastDocument : public testing::TestWithParam<DocumentCase> {};

TEST_P(ToastDocument, IsTheToastSchemaDocument) {
  const DocumentCase& c = GetParam();
  // The comparison is byte for byte, so any change in attribute quoting, element order or spacing
  // fails every row.
  EXPECT_EQ(toast_document(c.major, c.title, c.body), c.document);
}

INSTANTIATE_TEST_SUITE_P(Documents, ToastDocument, testing::ValuesIn(kDocumentCases),
                         korvana::CaseName{});

// Cut to the limit first, escaped after: the escaped text may be longer than the limit.
TEST(ToastDocument, CutsBeforeEscaping) {
  // Each ampersand is one code point, so 250 become 200. Escaped, each becomes the five bytes
  // "&amp;", giving a 1000-byte title element.
  const std::string title = platform::toast::cut_to_code_points(std::string(250, '&'), 200);
  const std::string document = toast_document(10, title, "");
  std::string expected_title;
  for (int i = 0; i < 200; ++i) {
    expected_title += "&amp;";
  }
  EXPECT_NE(document.find("<text id=\"1\">" + expected_title + "</text>"), std::string::npos);
}

// Wine reports itself as Windows 10 unless told otherwise.
TEST(ToastDocument, RunningSystemGetsTheGenericTemplate) {
  // This passes only where the running system reports a major version above 6.
  EXPECT_EQ(platform::windows::toast::binding_template(
                platform::windows::toast::windows_major_version()),
            "ToastGeneric");
}

}  // namespace
