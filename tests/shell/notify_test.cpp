// "notify" and the click on its desktop notification, on the in-memory runtime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/notifications/toast_activated.h"
#include "src/window/workspace_window.h"
#include "tests/shell/shell_app.h"

namespace {

using nlohmann::json;
using shell_test::ShellApp;

constexpr const char* kClickScript7 =
    "window.__korvanaNotificationClick&&window.__korvanaNotificationClick(7)";

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

json notify_args(std::uint32_t id, const std::string& title, const std::string& body) {
  return json{{"id", id}, {"title", title}, {"body", body}};
}

// A shell with the windows `labels` open.
void open_windows(const ShellApp& shell, const std::vector<std::string>& labels) {
  for (const std::string& label : labels) {
    ASSERT_TRUE(shell.handle().build_window(korvana::build_workspace_window(
        shell.handle(), label, platform::ExternalUrl{"https://192.0.2.7/"})));
  }
}

TEST(NotifyTest, ShowsTheNotificationUnderTheIdentifierAndAnswersNull) {
  ShellApp shell;
  open_windows(shell, {"main"});
  const auto answer = shell.call("notify", notify_args(7, "Hello", "<b>&\"'"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->ok) << answer->value;
  EXPECT_TRUE(answer->value.is_null());
  const auto& toasts = shell.control().toasts;
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0].app_id, shell_test::kIdentifier);
  EXPECT_EQ(toasts[0].title, "Hello");
  // Plain text here: escaping belongs to the facility, for servers that read markup.
  EXPECT_EQ(toasts[0].body, "<b>&\"'");
}

TEST(NotifyTest, CutsTitleAndBodyByCodePointsNeverSplittingACharacter) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, four bytes, two UTF-16 units
  const std::string e_acute = "\xC3\xA9";
  struct Case {
    const char* name;
    std::string title;
    std::string body;
    std::string shown_title;
    std::string shown_body;
  };
  const Case cases[] = {
      {"250 characters", repeat("t", 250), repeat("b", 1200), repeat("t", 200), repeat("b", 1000)},
      {"at the limits", repeat("t", 200), repeat("b", 1000), repeat("t", 200), repeat("b", 1000)},
      {"200 emoji", repeat(emoji, 200), repeat(emoji, 1000), repeat(emoji, 200),
       repeat(emoji, 1000)},
      {"201 emoji", repeat(emoji, 201), repeat(emoji, 1001), repeat(emoji, 200),
       repeat(emoji, 1000)},
      {"two-byte character at the cut", repeat("t", 199) + e_acute + "x",
       repeat("b", 999) + e_acute + e_acute, repeat("t", 199) + e_acute,
       repeat("b", 999) + e_acute},
      {"empty", "", "", "", ""},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    open_windows(shell, {"main"});
    const auto answer = shell.call("notify", notify_args(1, c.title, c.body));
    ASSERT_TRUE(answer.has_value() && answer->ok) << c.name;
    ASSERT_EQ(shell.control().toasts.size(), 1u) << c.name;
    EXPECT_EQ(shell.control().toasts[0].title, c.shown_title) << c.name;
    EXPECT_EQ(shell.control().toasts[0].body, c.shown_body) << c.name;
  }
}

TEST(NotifyTest, RefusedCallsShowNothing) {
  struct Case {
    const char* name;
    json args;
    std::string window;
    std::string webview;
    std::string error;
  };
  const Case cases[] = {
      {"web view of another label", notify_args(1, "t", "b"), "main", "other",
       "current webview is not a webview window"},
      {"window that is not open", notify_args(1, "t", "b"), "w9", "w9",
       "current webview is not a webview window"},
      {"no id", json{{"title", "t"}, {"body", "b"}}, "main", "main",
       "invalid args `id` for command `notify`: command notify missing required key id"},
      {"negative id", json{{"id", -1}, {"title", "t"}, {"body", "b"}}, "main", "main",
       "invalid args `id` for command `notify`: invalid value: integer `-1`, expected u32"},
      {"id past 32 bits", json{{"id", 4294967296}, {"title", "t"}, {"body", "b"}}, "main", "main",
       "invalid args `id` for command `notify`: invalid value: integer `4294967296`, expected u32"},
      {"no title", json{{"id", 1}, {"body", "b"}}, "main", "main",
       "invalid args `title` for command `notify`: command notify missing required key title"},
      {"body not text", json{{"id", 1}, {"title", "t"}, {"body", 5}}, "main", "main",
       "invalid args `body` for command `notify`: invalid type: integer `5`, expected a string"},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    open_windows(shell, {"main"});
    std::optional<shell_test::Answer> answer;
    platform::Invoke invoke{
        .command = "notify",
        .body = c.args,
        .window_label = c.window,
        .webview_label = c.webview,
        .responder = platform::Responder([&answer](bool ok, nlohmann::ordered_json value) {
          answer = shell_test::Answer{ok, std::move(value)};
        }),
    };
    EXPECT_TRUE(shell.handle().core()->dispatch(invoke)) << c.name;
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_FALSE(answer->ok) << c.name;
    EXPECT_EQ(answer->value, c.error) << c.name;
    EXPECT_TRUE(shell.control().toasts.empty()) << c.name;
  }
}

TEST(NotifyTest, TheFacilitysErrorReachesThePage) {
  ShellApp shell;
  open_windows(shell, {"main"});
  shell.control().toast_error = "Desktop notification error: no server";
  const auto answer = shell.call("notify", notify_args(1, "t", "b"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value, "Desktop notification error: no server");
}

TEST(ToastClickTest, BringsTheCallingWindowBackAndTellsItsPage) {
  ShellApp shell;
  open_windows(shell, {"main", "w1"});
  ASSERT_TRUE(shell.call("notify", notify_args(7, "t", "b"), "w1")->ok);
  auto& windows = shell.control().windows;
  ASSERT_TRUE(shell.handle().get_window("w1")->hide());

  shell.control().toasts.at(0).on_click();
  EXPECT_TRUE(windows.at("w1").visible);
  EXPECT_TRUE(windows.at("w1").focused);
  EXPECT_EQ(windows.at("w1").evaluated_scripts, std::vector<std::string>{kClickScript7});
  EXPECT_FALSE(windows.at("main").focused);
  EXPECT_TRUE(windows.at("main").evaluated_scripts.empty());

  // Each click does it again.
  shell.control().toasts.at(0).on_click();
  EXPECT_EQ(windows.at("w1").evaluated_scripts.size(), 2u);
}

TEST(ToastClickTest, AClickAfterTheWindowClosedDoesNothing) {
  ShellApp shell;
  open_windows(shell, {"main", "w1"});
  ASSERT_TRUE(shell.call("notify", notify_args(3, "t", "b"), "w1")->ok);
  shell.control().close_window("w1");
  ASSERT_FALSE(shell.control().windows.contains("w1"));
  shell.control().toasts.at(0).on_click();
  EXPECT_FALSE(shell.control().windows.contains("w1"));
  EXPECT_TRUE(shell.control().windows.at("main").evaluated_scripts.empty());
}

TEST(ToastClickTest, ScriptNamesTheNumberInDecimal) {
  EXPECT_EQ(korvana::notification_click_script(0),
            "window.__korvanaNotificationClick&&window.__korvanaNotificationClick(0)");
  EXPECT_EQ(korvana::notification_click_script(4294967295u),
            "window.__korvanaNotificationClick&&window.__korvanaNotificationClick(4294967295)");
}

}  // namespace
