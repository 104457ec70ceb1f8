// The launcher page's address and bringing "main" to the front.
#include <gtest/gtest.h>

#include <string>

#include "src/app/main_window.h"
#include "tests/shell/shell_app.h"

namespace {

using shell_test::ShellApp;

TEST(LauncherUrlTest, CarriesTheQueryOnlyWhenThereIsOne) {
  EXPECT_EQ(korvana::launcher_url("").href(), "korvana-app://korvana.invalid/index.html");
  EXPECT_EQ(korvana::launcher_url("setup=1").href(), "korvana-app://korvana.invalid/index.html?setup=1");
}

TEST(ShowMainWindowTest, BringsAHiddenMainBackFocused) {
  ShellApp shell;
  shell.control().steps.push_back([&shell](platform::testing::TestControl& control) {
    ASSERT_TRUE(control.windows.contains("main"));
    ASSERT_TRUE(shell.handle().get_window("main")->hide().has_value());
    const auto window = korvana::show_main_window(shell.handle());
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->label(), "main");
    EXPECT_TRUE(control.windows.at("main").visible);
    EXPECT_TRUE(control.windows.at("main").focused);
    control.close_window("main");
  });
  shell.handle().core()->run([](platform::AppHandle, const platform::RunEvent&) {});
}

TEST(ShowMainWindowTest, IsNoneWithoutMain) {
  ShellApp shell;
  EXPECT_FALSE(korvana::show_main_window(shell.handle()).has_value());
}

}  // namespace
