// The system's start-up wiring: facility order, managed state, labels and the setup
// hook, run on the in-memory runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/test_runtime.h"
#include "src/app/app_state.h"
#include "src/app/lifecycle.h"
#include "src/app/run_app.h"

namespace {

using platform::testing::TestControl;
using platform::testing::TestRuntime;

// The whole name list is compared, so adding, dropping or reordering a facility in make_builder
// fails this test, not only a missing one.
TEST(StartupTest, FacilitiesAreRegisteredInTheirFixedOrder) {
  const platform::AppBuilder builder = korvana::make_builder();
  std::vector<std::string> names;
  for (const auto& facility : builder.facilities()) {
    names.push_back(facility.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"single-instance", "deep-link", "opener",
                                             "autostart", "window-state"}));
}

// make_builder already manages AppState, so a second manage<AppState>() must end the process with
// kFatalExitStatus and this one-line message; the regex is anchored at both ends, so any extra
// output also fails.
TEST(StartupDeathTest, RegisteringAppStateAgainIsFatal) {
  // With the threadsafe style the child re-runs the test binary for just this test, rather than
  // forking the current process with its threads as they stand.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::AppBuilder builder = korvana::make_builder();
        builder.manage<korvana::AppState>();
      },
      ::testing::ExitedWithCode(platform::kFatalExitStatus),
      "^state for type 'korvana::AppState' is already being managed\n$");
}

// An exception that escapes where nothing catches it, as a failure deep in a handler would.
void throw_failure() { throw std::runtime_error("the disk caught fire"); }
// Because the function is noexcept, the throw calls std::terminate instead of reaching any catch
// in the caller, which is the path this test expects.
void escape_failure() noexcept { throw_failure(); }

TEST(StartupDeathTest, AnUncaughtExceptionTakesTheFailFastPath) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const platform::testing::TempFolderScope child_folders;
  // The step runs inside run_app; the expected output is the exception's what() after a fixed
  // prefix, followed by exit with kFatalExitStatus.
  EXPECT_EXIT(
      {
        auto control = std::make_shared<TestControl>();
        control->steps.emplace_back([](TestControl&) { escape_failure(); });
        korvana::run_app(std::make_unique<TestRuntime>(control));
      },
      ::testing::ExitedWithCode(platform::kFatalExitStatus),
      "^unexpected failure: the disk caught fire\n$");
}

// The app is built but never run, so the state seen is exactly what make_builder installs, before
// any step or event.
TEST(StartupTest, AppStateStartsWithItsInitialValues) {
  auto control = std::make_shared<TestControl>();
  auto app = korvana::make_builder().build(platform::Context{},
                                           std::make_unique<TestRuntime>(control));
  ASSERT_TRUE(app.has_value());
  auto& state = app->handle().state<korvana::AppState>();
  // Close-to-tray is the only setting switched on at start, and no workspace is stored yet.
  EXPECT_EQ(*state.settings.lock(), (korvana::Settings{.closeToTray = true, .workspace = {}}));
  EXPECT_FALSE(state.active_workspace.lock()->has_value());
  EXPECT_EQ(*state.launch.lock(), korvana::LaunchInfo{});
  EXPECT_EQ(state.popup_counter.load(), 0U);
  EXPECT_EQ(state.unread_count.load(), 0U);
  EXPECT_FALSE(state.main_on_workspace);
}

// Two tests that start the shell at the same moment (ctest --parallel) meet nothing of each
// other's: each runtime's folders are its own, in the temporary folder, and go with it.
TEST(StartupTest, TwoShellsAtOnceAreBothFirstStartsInFoldersOfTheirOwn) {
  // The trailing separator makes the prefix check reject a sibling such as "/tmpx" that merely
  // starts with the same letters.
  const std::string temp = std::filesystem::temp_directory_path().string() + "/";
  std::vector<std::filesystem::path> folders;
  {
    // Both apps are built before either is checked, so they are alive together, as two
    // simultaneous starts would be.
    std::shared_ptr<TestControl> controls[] = {std::make_shared<TestControl>(),
                                               std::make_shared<TestControl>()};
    std::vector<platform::App> apps;
    for (const auto& control : controls) {
      platform::Context context;
      context.identifier = "com.korvana.workspace";
      auto app = korvana::make_builder().build(std::move(context),
                                               std::make_unique<TestRuntime>(control));
      ASSERT_TRUE(app.has_value()) << app.error();
      apps.push_back(std::move(*app));
    }
    for (const auto& control : controls) {
      // A set terminated_with here would mean this start ended because it found the other shell
      // running.
      EXPECT_FALSE(control->terminated_with.has_value()) << "handed over to the other shell";
      for (const auto& folder : {control->folders.config_home, control->folders.data_home,
                                 control->folders.cache_home, control->folders.runtime_dir}) {
        EXPECT_TRUE(folder.string().starts_with(temp)) << folder;
        folders.push_back(folder);
      }
    }
    // Besides living under the temporary folder, the two runtime folders must differ from each
    // other.
    EXPECT_NE(controls[0]->folders.runtime_dir, controls[1]->folders.runtime_dir);
  }
  // Each runtime gave four folders, so eight paths are checked, and every one must be gone.
  for (const auto& folder : folders) {
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder << " outlived its test";
  }
}

// The label must be exactly "main": case changes, blanks, prefixes and extensions all fail, and
// the five-byte view with a trailing NUL checks that the comparison uses the full length rather
// than stopping at a NUL.
TEST(StartupTest, IsMainLabelMatchesMainExactly) {
  struct Case {
    std::string_view label;
    bool expected;
  };
  const Case cases[] = {
      {"main", true},   {"Main", false}, {"MAIN", false}, {"main ", false}, {" main", false},
      {"mai", false},   {"mainx", false}, {"w1", false},  {"", false},
      {std::string_view("main\0", 5), false},
  };
  for (const Case& c : cases) {
    // The label is printed between quotes so that blanks are visible in a failure message.
    EXPECT_EQ(korvana::is_main_label(c.label), c.expected) << '"' << c.label << '"';
  }
}

TEST(StartupTest, RunAppOpensMainOnTheLauncherPageWithTheTrayAndEndsWithZeroOnQuit) {
  auto control = std::make_shared<TestControl>();
  // The checks run inside the step because the window and tray exist only while run_app is
  // running.
  control->steps.emplace_back([](TestControl& c) {
    ASSERT_TRUE(c.windows.contains("main"));
    const auto& main = c.windows.at("main");
    EXPECT_EQ(main.title, "Korvana Workspace");
    EXPECT_EQ(main.url, "korvana-app://korvana.invalid/index.html");
    EXPECT_TRUE(main.visible);
    EXPECT_EQ(main.options.inner_size, (platform::LogicalSize{1280, 820}));
    EXPECT_EQ(main.options.min_inner_size, (platform::LogicalSize{400, 500}));
    ASSERT_TRUE(c.tray_icons.contains("tray"));
    // Close-to-tray is on by default: the close button only hides "main".
    c.close_window("main");
    ASSERT_TRUE(c.windows.contains("main"));
    EXPECT_FALSE(c.windows.at("main").visible);
    // Quitting from the tray menu ends run_app; the exit code 0 is checked after it returns.
    c.tray_menu_click("tray", "quit");
  });
  korvana::run_app(std::make_unique<TestRuntime>(control));
  // Only one window was ever created, so closing "main" hid it rather than destroying it and
  // making a new one.
  EXPECT_EQ(control->created_labels, std::vector<std::string>{"main"});
  EXPECT_EQ(control->terminated_with, 0);
  // The clean-up drops the tray icon before it releases the windows.
  const auto at = [&control](std::string_view point) {
    // Gives the index of the first occurrence; a point missing from the trace yields trace.size().
    return std::ranges::find(control->trace, point) - control->trace.begin();
  };
  EXPECT_LT(at("release-tray-icons"), at("release-windows"));
  // Makes sure "release-windows" was really recorded, since a missing point would yield
  // trace.size() and could still make the comparison above pass.
  EXPECT_LT(at("release-windows"), static_cast<std::ptrdiff_t>(control->trace.size()));
  ASSERT_TRUE(control->config.has_value());
  // This test passes no context, so the identifier in the data path comes from run_app itself.
  EXPECT_EQ(control->config->website_data_dir,
            control->folders.data_home / "com.korvana.workspace");
  ASSERT_TRUE(control->config->default_window_icon.has_value());
}

// Each case gets a fresh control and app, so exit codes and spawn counts never carry over between
// cases.
TEST(StartupTest, ExitAppAndRestartAppEndTheProcessAsAsked) {
  struct Case {
    const char* name;
    std::function<void(const platform::AppHandle&)> action;
    int expected_code;
    std::size_t expected_spawns;
  };
  const Case cases[] = {
      {"quit", [](const platform::AppHandle& app) { korvana::exit_app(app, 0); }, 0, 0},
      {"other code", [](const platform::AppHandle& app) { korvana::exit_app(app, 12); }, 12, 0},
      {"restart", [](const platform::AppHandle& app) { korvana::restart_app(app); }, 0, 1},
  };
  for (const Case& c : cases) {
    auto control = std::make_shared<TestControl>();
    // The first argument is the program's own path; a restart must pass on only the rest.
    control->arguments = {"/usr/bin/korvana-workspace", "--minimized"};
    platform::Context context;
    context.default_window_icon = platform::Image{.width = 1, .height = 1, .rgba = {0, 0, 0, 0}};
    auto app = korvana::make_builder().build(std::move(context),
                                             std::make_unique<TestRuntime>(control));
    ASSERT_TRUE(app.has_value());
    // The step keeps a reference to the case; this is valid because cases outlives run().
    control->steps.emplace_back([&c, handle = app->handle()](TestControl&) { c.action(handle); });
    // run() returns once the action has ended the app; the runtime records the exit code in
    // terminated_with.
    app->run();
    EXPECT_EQ(control->terminated_with, c.expected_code) << c.name;
    ASSERT_EQ(control->spawned.size(), c.expected_spawns) << c.name;
    if (c.expected_spawns > 0) {
      // The spawned child gets only "--minimized", without the program path.
      EXPECT_EQ(control->spawned[0].args, std::vector<std::string>{"--minimized"});
    }
  }
}

}  // namespace
