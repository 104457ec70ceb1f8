// The setup hook: settings, re-validation, the runtime capability, shared state, the window
// "main" and the "--minimized" switch.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/setup/minimized_flag.h"
#include "src/setup/setup_app.h"
#include "src/window/origin_script.h"
#include "tests/shell/shell_app.h"

namespace {

using korvana::Settings;
using korvana::Workspace;
using shell_test::ShellApp;

// Tests setup_app on ShellApp without running the loop. The hook loads the settings file, keeps
// the workspace only if it validates, and normalises it. The result becomes both the settings and
// the active workspace, notify is granted to that origin, and main is created on the launcher with
// the origin's shim script. Further tests cover the error paths, where setup stops before creating
// a window, and the --minimized switch. That switch hides main, or leaves it shown but minimized
// when no tray host shows the icon.
constexpr const char* kLauncherUrl = "korvana-app://korvana.invalid/index.html";

// Writes the origin unchecked, so rejected origins can be saved too; the auth host is always
// auth.example.
std::string saved_settings(bool close_to_tray, const std::string& origin) {
  return std::string("{\n  \"closeToTray\": ") + (close_to_tray ? "true" : "false") +
         ",\n  \"workspace\": {\n    \"origin\": \"" + origin +
         "\",\n    \"authHost\": \"auth.example\",\n    \"officeHost\": null\n  }\n}";
}

TEST(SetupAppTest, LoadsRevalidatesAndSharesTheSettingsThenOpensMainOnTheLauncher) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    Settings expected_settings;
  };
  const Workspace normalised{.origin = "https://192.0.2.7", .authHost = "auth.example",
                             .officeHost = std::nullopt};
  // A missing or unreadable file gives closeToTray true and no workspace. A rejected origin drops
  // only the workspace and keeps closeToTray from the file.
  const Case cases[] = {
      {"no settings file", std::nullopt, Settings{.closeToTray = true, .workspace = {}}},
      {"unreadable settings file", "{not json", Settings{.closeToTray = true, .workspace = {}}},
      {"plain http off the local machine", saved_settings(false, "http://192.0.2.7"),
       Settings{.closeToTray = false, .workspace = {}}},
      {"long form of a valid origin", saved_settings(false, "HTTPS://192.0.2.7:443/app/"),
       Settings{.closeToTray = false, .workspace = normalised}},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    if (c.file) {
      shell.write_settings(*c.file);
    }
    ASSERT_TRUE(korvana::setup_app(shell.handle()).has_value()) << c.name;

    EXPECT_EQ(*shell.state().settings.lock(), c.expected_settings) << c.name;
    EXPECT_EQ(*shell.state().active_workspace.lock(), c.expected_settings.workspace) << c.name;
    EXPECT_EQ(shell.read_settings(), c.file) << c.name << ": the file is never rewritten here";

    EXPECT_EQ(shell.control().created_labels, std::vector<std::string>{"main"}) << c.name;
    const auto& main = shell.control().windows.at("main");
    EXPECT_EQ(main.url, kLauncherUrl) << c.name;
    EXPECT_TRUE(main.visible) << c.name;
    const auto& workspace = c.expected_settings.workspace;
    // The shim script for the origin is injected only when a workspace survived validation.
    EXPECT_EQ(main.options.initialization_scripts,
              workspace ? std::vector{korvana::shim_script_for(workspace->origin)}
                        : std::vector<std::string>{})
        << c.name;
    // main starts on the launcher, not on the workspace, even when one is saved.
    EXPECT_FALSE(shell.state().main_on_workspace) << c.name;
  }
}

// notify is admitted in any window only from an https page on the workspace origin, and never from
// the launcher. set_workspace is never admitted from the workspace, while get_launch stays open to
// the launcher in main in every case.
TEST(SetupAppTest, GrantsNotifyToTheValidWorkspaceOriginOnly) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    bool expect_workspace_grant;
  };
  const Case cases[] = {
      {"first start", std::nullopt, false},
      {"rejected workspace", saved_settings(true, "http://192.0.2.7"), false},
      {"valid workspace", saved_settings(true, "HTTPS://192.0.2.7:443/app/"), true},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    if (c.file) {
      shell.write_settings(*c.file);
    }
    ASSERT_TRUE(korvana::setup_app(shell.handle()).has_value()) << c.name;
    for (const char* window : {"main", "w1"}) {
      EXPECT_EQ(shell.admits("notify", window, "https://192.0.2.7/app/page"),
                c.expect_workspace_grant)
          << c.name << " " << window;
      EXPECT_FALSE(shell.admits("notify", window, "http://192.0.2.7/app/page")) << c.name;
      EXPECT_FALSE(shell.admits("notify", window, "https://192.0.2.8/")) << c.name;
      EXPECT_FALSE(shell.admits("set_workspace", window, "https://192.0.2.7/")) << c.name;
    }
    EXPECT_FALSE(shell.admits("notify", "main", kLauncherUrl)) << c.name;
    EXPECT_TRUE(shell.admits("get_launch", "main", kLauncherUrl)) << c.name;
  }
}

// Covers three situations. A saved workspace whose capability cannot be granted stops setup.
// Without a workspace no capability is added, so setup succeeds. An existing main window makes
// setup fail with an error naming it.
TEST(SetupAppTest, ReturnsTheErrorOfTheCapabilityOrOfTheWindowAndStops) {
  {
    ShellApp shell({shell_test::kProgram}, shell_test::context_without_manifests());
    shell.write_settings(saved_settings(true, "https://192.0.2.7"));
    const auto done = korvana::setup_app(shell.handle());
    ASSERT_FALSE(done.has_value());
    EXPECT_FALSE(done.error().empty());
    EXPECT_TRUE(shell.control().created_labels.empty()) << "no window after a failed grant";
  }
  {
    ShellApp shell({shell_test::kProgram}, shell_test::context_without_manifests());
    ASSERT_TRUE(korvana::setup_app(shell.handle()).has_value())
        << "no capability is added without a workspace";
  }
  {
    // A window labelled main built before setup makes setup's own window creation fail.
    ShellApp shell;
    ASSERT_TRUE(shell.handle()
                    .build_window(platform::WindowBuilder("main", platform::AppPath{"x.html"}))
                    .has_value());
    const auto done = korvana::setup_app(shell.handle());
    ASSERT_FALSE(done.has_value());
    EXPECT_NE(done.error().find("main"), std::string::npos) << done.error();
  }
}

// Only an argument exactly equal to --minimized hides main, in any position including the first.
// Near spellings and padded forms do not, and the launcher and the active workspace load either
// way.
TEST(SetupAppTest, MinimizedSwitchHidesMainWhenGivenExactly) {
  struct Case {
    std::vector<std::string> arguments;
    bool hidden;
  };
  const std::string program = shell_test::kProgram;
  const Case cases[] = {
      {{program}, false},
      {{program, "--minimized"}, true},
      {{program, "--minimized", "--minimized"}, true},
      {{program, "korvana://open?server=x", "--minimized"}, true},
      {{"--minimized"}, true},
      {{program, "--Minimized"}, false},
      {{program, "--minimized=1"}, false},
      {{program, "--minimize"}, false},
      {{program, "-minimized"}, false},
      {{program, " --minimized"}, false},
  };
  for (const Case& c : cases) {
    // has_minimized_flag is checked on its own as well as through setup.
    EXPECT_EQ(korvana::has_minimized_flag(c.arguments), c.hidden) << c.arguments.back();
    ShellApp shell(c.arguments);
    shell.write_settings(saved_settings(true, "https://192.0.2.7"));
    ASSERT_TRUE(korvana::setup_app(shell.handle()).has_value());
    const auto& main = shell.control().windows.at("main");
    EXPECT_EQ(main.visible, !c.hidden) << c.arguments.back();
    EXPECT_EQ(main.url, kLauncherUrl) << "the launcher still loads";
    EXPECT_TRUE(shell.state().active_workspace.lock()->has_value());
  }
}

// With --minimized, main is hidden when a tray host shows the icon or before that is known. With
// no host it is shown minimized instead. A later Absent report does the same, unless main was
// shown in the meantime, in which case it stays shown and not minimized.
TEST(SetupAppTest, MinimizedStartIconifiesMainWhileNoTrayHostShowsTheIcon) {
  using platform::tray::HostState;
  struct Case {
    const char* name;
    HostState at_start;
    std::optional<HostState> answer;  // the desktop's later report, if any
    bool shown_before_answer;         // a second start brought "main" forward meanwhile
    bool visible;
    bool minimized;
  };
  const Case cases[] = {
      {"a tray host", HostState::Present, std::nullopt, false, false, false},
      {"no tray host", HostState::Absent, std::nullopt, false, true, true},
      {"not yet known", HostState::Unknown, std::nullopt, false, false, false},
      {"known later: a host", HostState::Unknown, HostState::Present, false, false, false},
      {"known later: none", HostState::Unknown, HostState::Absent, false, true, true},
      {"known later: none, main already shown", HostState::Unknown, HostState::Absent, true, true,
       false},
  };
  for (const Case& c : cases) {
    ShellApp shell({shell_test::kProgram, "--minimized"});
    // The tray host state is set before setup, so the hook reads it at start.
    shell.control().tray_host = c.at_start;
    ASSERT_TRUE(korvana::setup_app(shell.handle()).has_value()) << c.name;
    if (c.shown_before_answer) {
      ASSERT_TRUE(shell.handle().get_window("main")->show().has_value());
    }
    if (c.answer) {
      // Stands for the desktop reporting the host state after setup has finished.
      shell.control().tray_host_changed(*c.answer);
    }
    const auto& main = shell.control().windows.at("main");
    EXPECT_EQ(main.visible, c.visible) << c.name;
    EXPECT_EQ(main.minimized, c.minimized) << c.name;
    // The icon named tray exists in every case, whatever the host state.
    EXPECT_TRUE(shell.control().tray_icons.contains("tray")) << c.name;
  }
}

}  // namespace
