// The tray icon and its menu, the icon's clicks and the close rule of "main", on the in-memory
// runtime with temporary autostart folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "src/app/main_window.h"
#include "src/setup/setup_app.h"
#include "src/tray/create_tray.h"
#include "src/tray/tray_events.h"
#include "src/window/workspace_window.h"
#include "tests/shell/shell_app.h"

namespace {

namespace fs = std::filesystem;
using platform::tray::ButtonState;
using platform::tray::CheckItem;
using platform::tray::Click;
using platform::tray::Item;
using platform::tray::MouseButton;
using platform::tray::Separator;
using shell_test::ShellApp;

constexpr const char* kEntryName = "Korvana Workspace.desktop";
constexpr const char* kWorkspacePage = "https://192.0.2.7/inbox";

fs::path machine_entry(const ShellApp& shell) { return shell.home() / "xdg" / "autostart" / kEntryName; }
fs::path user_entry(const ShellApp& shell) {
  return shell.home() / "config" / "autostart" / kEntryName;
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A shell after its setup hook, with "main" showing the workspace.
class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(korvana::setup_app(shell_.handle()).has_value());
    control().page_load("main", kWorkspacePage, platform::PageLoadEvent::Finished);
  }
  [[nodiscard]] platform::testing::TestControl& control() const { return shell_.control(); }
  [[nodiscard]] const platform::testing::TestWindow& main() const {
    return control().windows.at("main");
  }
  void hide_main() const { ASSERT_TRUE(shell_.handle().get_window("main")->hide().has_value()); }

  ShellApp shell_;
};

TEST(CreateTrayTest, BuildsTheIconWithItsSevenEntriesTooltipAndImage) {
  ShellApp shell;
  ASSERT_TRUE(korvana::setup_app(shell.handle()).has_value());
  ASSERT_TRUE(shell.control().tray_icons.contains("tray"));
  const auto& icon = shell.control().tray_icons.at("tray");
  EXPECT_EQ(icon.tooltip, "Korvana Workspace");
  EXPECT_EQ(icon.options.icon, shell.handle().default_window_icon());
  EXPECT_FALSE(icon.options.menu_on_left_click);
  const std::vector<platform::tray::MenuEntry> expected = {
      Item{"open", "Open Korvana Workspace"},
      Item{"change_workspace", "Change workspace\u2026"},
      Separator{},
      CheckItem{"close_to_tray", "Keep running when the window is closed", true},
      CheckItem{"autostart", "Start at login", false},
      Separator{},
      Item{"quit", "Quit"},
  };
  EXPECT_EQ(icon.options.menu, expected);
  EXPECT_EQ(shell.control().trace.back(), "create-tray-icon tray") << "the tray comes last";
}

TEST(CreateTrayTest, ChecksTheItemsFromTheSettingsAndTheLoginEntry) {
  struct Case {
    const char* name;
    bool close_to_tray;
    std::optional<std::string> user_entry;  // the text, or none
    bool entry_is_a_folder;
    bool autostart_mark;
  };
  const Case cases[] = {
      {"nothing set", true, std::nullopt, false, false},
      {"close-to-tray off, login entry present", false, "[Desktop Entry]\nExec=k\n", false, true},
      {"login entry switched off", true, "[Desktop Entry]\nHidden=true\n", false, false},
      {"login state unreadable", true, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    shell.write_settings(std::string("{\n  \"closeToTray\": ") +
                         (c.close_to_tray ? "true" : "false") + "\n}");
    if (c.user_entry) {
      write_file(user_entry(shell), *c.user_entry);
    }
    if (c.entry_is_a_folder) {
      fs::create_directories(user_entry(shell));
    }
    ASSERT_TRUE(korvana::setup_app(shell.handle()).has_value()) << c.name;
    EXPECT_EQ(shell.control().check_mark("tray", "close_to_tray"), c.close_to_tray) << c.name;
    EXPECT_EQ(shell.control().check_mark("tray", "autostart"), c.autostart_mark) << c.name;
  }
}

TEST(CreateTrayTest, AnIconThatCannotBeBuiltFailsTheSetupHook) {
  ShellApp shell;
  shell.control().fail_create_tray_icon = true;
  const auto done = korvana::setup_app(shell.handle());
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error(), "the tray icon cannot be built");
  EXPECT_TRUE(shell.control().windows.contains("main")) << "what was built stays";
}

TEST(CreateTrayDeathTest, NoDefaultWindowIconIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const platform::testing::TempFolderScope child_folders;
  EXPECT_EXIT(
      {
        auto context = shell_test::program_context();
        context.default_window_icon.reset();
        ShellApp shell({shell_test::kProgram}, std::move(context));
        (void)korvana::setup_app(shell.handle());
      },
      ::testing::ExitedWithCode(platform::kFatalExitStatus), "^bundle icon\n$");
}

TEST_F(TrayTest, OpenAndALeftReleaseBringAHiddenMainBack) {
  hide_main();
  control().tray_menu_click("tray", "open");
  EXPECT_TRUE(main().visible);
  EXPECT_TRUE(main().focused);

  hide_main();
  control().tray_icon_event("tray", Click{MouseButton::Left, ButtonState::Up});
  EXPECT_TRUE(main().visible);
  EXPECT_EQ(main().url, kWorkspacePage) << "neither changes the page";
}

TEST_F(TrayTest, EveryOtherIconEventLeavesMainHidden) {
  const platform::tray::IconEvent events[] = {
      Click{MouseButton::Left, ButtonState::Down},  Click{MouseButton::Right, ButtonState::Up},
      Click{MouseButton::Right, ButtonState::Down}, Click{MouseButton::Middle, ButtonState::Up},
      platform::tray::DoubleClick{MouseButton::Left}, platform::tray::PointerEnter{},
      platform::tray::PointerMove{},                platform::tray::PointerLeave{},
  };
  hide_main();
  for (const auto& event : events) {
    control().tray_icon_event("tray", event);
    EXPECT_FALSE(main().visible) << "event " << event.index();
  }
}

TEST_F(TrayTest, ChangeWorkspaceShowsMainOnTheSetupScreen) {
  hide_main();
  control().tray_menu_click("tray", "change_workspace");
  EXPECT_TRUE(main().visible);
  EXPECT_EQ(main().url, "korvana-app://korvana.invalid/index.html?setup=1");
}

TEST_F(TrayTest, CloseToTrayFollowsTheClickAndIsSavedAtOnce) {
  control().tray_menu_click("tray", "close_to_tray");
  EXPECT_FALSE(shell_.state().settings.lock()->closeToTray);
  EXPECT_EQ(shell_.read_settings(), "{\n  \"closeToTray\": false,\n  \"workspace\": null\n}");

  // Off: the close button closes "main".
  control().close_window("main");
  EXPECT_FALSE(control().windows.contains("main"));
}

TEST_F(TrayTest, CloseToTrayFlipsTheStoredValueWhenTheMarkCannotBeRead) {
  control().fail_check_mark_reads = true;
  control().tray_menu_click("tray", "close_to_tray");
  EXPECT_FALSE(shell_.state().settings.lock()->closeToTray);
  control().tray_menu_click("tray", "close_to_tray");
  EXPECT_TRUE(shell_.state().settings.lock()->closeToTray);
  EXPECT_EQ(shell_.read_settings(), "{\n  \"closeToTray\": true,\n  \"workspace\": null\n}");
}

TEST_F(TrayTest, AutostartWritesAndRemovesTheLoginEntryAndMarksWhatTheDesktopHolds) {
  control().tray_menu_click("tray", "autostart");
  EXPECT_EQ(control().check_mark("tray", "autostart"), true);
  EXPECT_TRUE(fs::exists(machine_entry(shell_))) << "the machine's folder is writable here";

  control().tray_menu_click("tray", "autostart");
  EXPECT_EQ(control().check_mark("tray", "autostart"), false);
  EXPECT_FALSE(fs::exists(machine_entry(shell_)));
}

TEST_F(TrayTest, AutostartGoesToTheUserWhenTheMachinesFolderCannotBeOne) {
  write_file(shell_.home() / "xdg", "");
  control().tray_menu_click("tray", "autostart");
  EXPECT_EQ(control().check_mark("tray", "autostart"), true);
  EXPECT_TRUE(fs::exists(user_entry(shell_)));
}

TEST_F(TrayTest, AutostartThatCannotBeSwitchedOnReturnsTheMarkToCleared) {
  // Files where both folders should be: the entry cannot be written anywhere.
  write_file(shell_.home() / "xdg", "");
  write_file(shell_.home() / "config" / "autostart", "");
  control().tray_menu_click("tray", "autostart");
  EXPECT_EQ(control().check_mark("tray", "autostart"), false);
}

TEST_F(TrayTest, AutostartDisablesWhenTheMarkCannotBeRead) {
  write_file(user_entry(shell_), "[Desktop Entry]\nExec=k\n");
  control().fail_check_mark_reads = true;
  control().tray_menu_click("tray", "autostart");
  control().fail_check_mark_reads = false;
  EXPECT_FALSE(fs::exists(user_entry(shell_)));
  EXPECT_EQ(control().check_mark("tray", "autostart"), false);
}

TEST_F(TrayTest, QuitEndsWithZeroAlsoWhenMainIsHidden) {
  hide_main();
  control().tray_menu_click("tray", "quit");
  EXPECT_EQ(control().terminated_with, 0);
}

TEST_F(TrayTest, AnUnknownItemDoesNothing) {
  hide_main();
  control().tray_menu_click("tray", "Open");
  EXPECT_FALSE(main().visible);
  EXPECT_FALSE(control().terminated_with.has_value());
}

TEST_F(TrayTest, ClosingMainHidesItWhileCloseToTrayIsOnAndPopupsAlwaysClose) {
  ASSERT_TRUE(shell_.handle()
                  .build_window(platform::WindowBuilder("w1", platform::ExternalUrl{kWorkspacePage}))
                  .has_value());
  control().close_window("main");
  ASSERT_TRUE(control().windows.contains("main"));
  EXPECT_FALSE(main().visible);

  control().close_window("w1");
  EXPECT_FALSE(control().windows.contains("w1"));
}

TEST(TrayHostTest, ClosingMainHidesItOnlyWhileATrayHostShowsTheIcon) {
  using platform::tray::HostState;
  struct Case {
    const char* name;
    HostState host;
    bool hidden;  // else closed, as with close-to-tray off
  };
  const Case cases[] = {
      {"a tray host shows the icon", HostState::Present, true},
      {"no tray host", HostState::Absent, false},
      {"the desktop has not answered yet", HostState::Unknown, false},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    shell.control().tray_host = c.host;
    ASSERT_TRUE(korvana::setup_app(shell.handle()).has_value()) << c.name;
    shell.control().close_window("main");
    EXPECT_EQ(shell.control().windows.contains("main"), c.hidden) << c.name;
    if (c.hidden) {
      EXPECT_FALSE(shell.control().windows.at("main").visible) << c.name;
    }
    EXPECT_TRUE(shell.state().settings.lock()->closeToTray) << c.name << ": the setting stays";
    EXPECT_FALSE(shell.read_settings().has_value()) << c.name << ": nothing is saved";
  }
}

TEST(TrayHostTest, AHostThatComesLaterLetsMainHideAgain) {
  ShellApp shell;
  shell.control().tray_host = platform::tray::HostState::Absent;
  ASSERT_TRUE(korvana::setup_app(shell.handle()).has_value());
  shell.control().tray_host_changed(platform::tray::HostState::Present);
  shell.control().close_window("main");
  ASSERT_TRUE(shell.control().windows.contains("main"));
  EXPECT_FALSE(shell.control().windows.at("main").visible);
}

TEST_F(TrayTest, AHostThatGoesBringsAHiddenMainBackIconified) {
  control().close_window("main");
  ASSERT_FALSE(main().visible);
  control().tray_host_changed(platform::tray::HostState::Absent);
  EXPECT_TRUE(main().visible);
  EXPECT_TRUE(main().minimized);
  EXPECT_FALSE(main().focused);
}

TEST_F(TrayTest, AHostThatGoesLeavesAVisibleMainAsItIs) {
  control().tray_host_changed(platform::tray::HostState::Absent);
  EXPECT_TRUE(main().visible);
  EXPECT_FALSE(main().minimized);
}

TEST_F(TrayTest, TheTooltipFollowsTheUnreadCountOfMain) {
  const auto tooltip = [this] { return control().tray_icons.at("tray").tooltip; };
  control().title_changed("main", "(3) Inbox");
  EXPECT_EQ(tooltip(), "Korvana Workspace (3 unread)");
  ASSERT_TRUE(shell_.handle()
                  .build_window(korvana::build_workspace_window(
                      shell_.handle(), "w1", platform::ExternalUrl{kWorkspacePage}))
                  .has_value());
  control().title_changed("w1", "(9) Inbox");
  EXPECT_EQ(tooltip(), "Korvana Workspace (3 unread)") << "popups leave it";
  control().title_changed("main", "Inbox");
  EXPECT_EQ(tooltip(), "Korvana Workspace");
}

}  // namespace
