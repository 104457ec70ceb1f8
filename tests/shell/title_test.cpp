// The unread count of a title, and the title handler on the in-memory runtime.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "src/window/unread_count.h"
#include "src/window/workspace_window.h"
#include "tests/shell/shell_app.h"

namespace {

using shell_test::ShellApp;

TEST(UnreadCountTest, ReadsTheCountAtTheStartOfTheTitle) {
  struct Case {
    std::string_view title;
    std::uint32_t count;
  };
  const Case cases[] = {
      {"(12) Inbox", 12},
      {"(12+)", 12},
      {"(99+) Chat", 99},
      {"(0) Inbox", 0},
      {"(007) x", 7},
      {"(4294967295) x", 4294967295U},
      {"(4294967296) x", 0},
      {"(99999999999999999999) x", 0},
      {"( 3) Inbox", 0},
      {"(+5) Inbox", 0},
      {"(-1)", 0},
      {"() Inbox", 0},
      {"(5", 5},
      {"(3)(4)", 3},
      {"(5 new)", 0},
      {"Inbox (3)", 0},
      {"", 0},
      {"(", 0},
      {"(\xd9\xa3) x", 0},  // a non-ASCII digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(korvana::parse_unread_count(c.title), c.count) << c.title;
  }
}

TEST(UnreadCountTest, TooltipCarriesTheCountOnlyWhenThereIsOne) {
  EXPECT_EQ(korvana::unread_tooltip(0), "Korvana Workspace");
  EXPECT_EQ(korvana::unread_tooltip(3), "Korvana Workspace (3 unread)");
  EXPECT_EQ(korvana::unread_tooltip(4294967295U), "Korvana Workspace (4294967295 unread)");
}

class TitleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* label : {"main", "w1"}) {
      ASSERT_TRUE(shell_.handle()
                      .build_window(korvana::build_workspace_window(
                          shell_.handle(), label, platform::AppPath{"index.html"}))
                      .has_value());
    }
  }

  ShellApp shell_;
};

TEST(TitleSequenceTest, CountFollowsMainsTitlesAndARiseAsksForAttentionOnlyWhenNotFocused) {
  const std::vector<std::string> titles = {"Inbox",         "(2) Inbox", "(5) Inbox", "(5) Inbox",
                                           "(3) Inbox",     "Inbox",     "(1) Inbox"};
  const std::vector<std::uint32_t> counts = {0, 2, 5, 5, 3, 0, 1};
  // Attention requests so far after each title, when "main" is not focused.
  const std::vector<int> requests = {0, 1, 2, 2, 2, 2, 3};
  for (const bool focused : {false, true}) {
    ShellApp shell;
    ASSERT_TRUE(shell.handle()
                    .build_window(korvana::build_workspace_window(
                        shell.handle(), "main", platform::AppPath{"index.html"}))
                    .has_value());
    shell.control().windows.at("main").focused = focused;
    for (std::size_t i = 0; i < titles.size(); ++i) {
      shell.control().title_changed("main", titles[i]);
      const auto& main = shell.control().windows.at("main");
      EXPECT_EQ(main.title, titles[i]);
      EXPECT_EQ(shell.state().unread_count.load(), counts[i]) << titles[i];
      EXPECT_EQ(main.attention_requests, focused ? 0 : requests[i])
          << titles[i] << (focused ? " focused" : " not focused");
    }
  }
}

TEST_F(TitleTest, APopupsTitleChangesOnlyItsOwnWindowTitle) {
  shell_.control().title_changed("main", "(2) Inbox");
  shell_.control().title_changed("w1", "(9) Inbox");
  EXPECT_EQ(shell_.control().windows.at("w1").title, "(9) Inbox");
  EXPECT_EQ(shell_.control().windows.at("main").title, "(2) Inbox");
  EXPECT_EQ(shell_.state().unread_count.load(), 2U);
  EXPECT_EQ(shell_.control().windows.at("w1").attention_requests, 0);
}

TEST_F(TitleTest, TheLauncherPagesTitleSetsTheCountBackToZero) {
  shell_.control().title_changed("main", "(4) Inbox");
  shell_.control().title_changed("main", "Korvana Workspace");
  EXPECT_EQ(shell_.control().windows.at("main").title, "Korvana Workspace");
  EXPECT_EQ(shell_.state().unread_count.load(), 0U);
}

}  // namespace
