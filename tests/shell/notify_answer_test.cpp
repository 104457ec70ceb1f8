// "notify" answers the page when the notification server answers, not before.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "src/window/workspace_window.h"
#include "tests/shell/shell_app.h"

namespace {

using shell_test::Answer;
using shell_test::ShellApp;

TEST(NotifyAnswerTest, ThePageIsAnsweredOnlyOnceTheServerHasAnswered) {
  struct Case {
    const char* name;
    platform::Result<void> server_answer;
    bool ok;
    nlohmann::ordered_json value;
  };
  const Case cases[] = {
      {"taken", {}, true, nullptr},
      {"refused", std::unexpected(std::string("Desktop notification error: no answer")), false,
       "Desktop notification error: no answer"},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    ASSERT_TRUE(shell.handle().build_window(korvana::build_workspace_window(
        shell.handle(), "main", platform::ExternalUrl{"https://192.0.2.7/"})));
    shell.control().hold_toast_answers = true;
    std::optional<Answer> answer;
    platform::Invoke invoke{
        .command = "notify",
        .body = nlohmann::json{{"id", 1}, {"title", "t"}, {"body", "b"}},
        .window_label = "main",
        .webview_label = "main",
        .responder = platform::Responder([&answer](bool ok, nlohmann::ordered_json value) {
          answer = Answer{ok, std::move(value)};
        }),
    };
    ASSERT_TRUE(shell.handle().core()->dispatch(invoke)) << c.name;
    EXPECT_FALSE(answer.has_value()) << c.name;
    ASSERT_EQ(shell.control().held_toast_answers.size(), 1u) << c.name;

    shell.control().held_toast_answers.at(0)(c.server_answer);
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_EQ(answer->ok, c.ok) << c.name;
    EXPECT_EQ(answer->value, c.value) << c.name;
  }
}

}  // namespace
