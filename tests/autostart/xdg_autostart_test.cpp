// Login start on real XDG folders: temporary machine and user folders, never the real /etc/xdg.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/app/app.h"
#include "platform/autostart/autostart.h"
#include "platform/autostart/xdg_entries.h"
#include "platform/paths/known_folders.h"
#include "platform/testing/test_runtime.h"

namespace {

namespace fs = std::filesystem;
using platform::autostart::LoginStart;

// The same name that entry_file_name derives from the entry's name in the fixture.
constexpr const char* kFileName = "Korvana Workspace.desktop";
// The path contains blanks, so every Exec line written by these tests exercises quoting of the
// program path.
constexpr const char* kProgram = "/opt/Korvana Workspace/korvana-workspace";

class XdgAutostartTest : public ::testing::Test {
 protected:
  // Both scope folders live under the test's temporary root, so these tests never touch the real
  // machine folder.
  void SetUp() override {
    login_.entry = {"Korvana Workspace", kProgram, {"--minimized"}};
    login_.folders = {root_ / "etc-xdg" / "autostart", root_ / "home-config" / "autostart"};
  }
  [[nodiscard]] fs::path machine_file() const { return login_.folders.machine / kFileName; }
  [[nodiscard]] fs::path user_file() const { return login_.folders.user / kFileName; }

  // Creates any missing parent folders; tests also use this to put a plain file where a folder is
  // expected.
  static void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Returns none when the file cannot be opened, so a missing file compares unequal to any text.
  static std::optional<std::string> read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Runs `operation` as a standard user would: as this user when it is not root, else in a
  // child process that has become "nobody", owning the test's folders (root writes anywhere, so
  // only a standard user meets a folder that refuses). Whether the operation succeeded; none when
  // the child could not drop root's rights.
  template <class F>
  std::optional<bool> as_standard_user(F operation) const {
    // When not running as root, the operation simply runs in this process.
    if (geteuid() != 0) {
      return operation().has_value();
    }
    // Every path is handed to nobody so that the dropped child owns the folders; only the
    // permissions a test takes away will then refuse it. lchown changes a symbolic link itself,
    // not its target.
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      (void)::lchown(entry.path().c_str(), kNobody, kNobody);
    }
    (void)::lchown(root_.c_str(), kNobody, kNobody);
    // Forking drops root's rights only in the child, so the test process keeps them for its own
    // checks and clean-up.
    const pid_t child = ::fork();
    if (child == 0) {
      // setgroups and setgid must come before setuid, because after setuid the process can no
      // longer change its groups.
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(kCannotDrop);
      }
      ::_exit(operation().has_value() ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a failed wait, an abnormal end or the kCannotDrop code all give none, which
    // the tests assert on.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == kCannotDrop) {
      return std::nullopt;
    }
    return WEXITSTATUS(status) == 0;
  }

  // Used as both the user and the group id of the dropped child.
  static constexpr uid_t kNobody = 65534;
  // Kept apart from 0 and 1, which carry the operation's result.
  static constexpr int kCannotDrop = 2;

  // temp_ is declared before root_ because root_ is initialised from it, and members are
  // initialised in declaration order.
  platform::testing::TempFolder temp_{"korvana-autostart"};
  const fs::path root_ = temp_.path();
  LoginStart login_;
};

TEST_F(XdgAutostartTest, EnableWritesTheMachinesEntryReadableByEveryone) {
  // The machine's folder is writable here, as it is for an elevated process; it is created.
  ASSERT_TRUE(platform::autostart::enable(login_).has_value());
  EXPECT_EQ(read(machine_file()),
            "[Desktop Entry]\nType=Application\nVersion=1.5\nName=Korvana Workspace\n"
            "Exec=\"/opt/Korvana Workspace/korvana-workspace\" --minimized\n");
  EXPECT_FALSE(fs::exists(user_file())) << "the user's folder is not touched";
  struct stat status {};
  ASSERT_EQ(::stat(machine_file().c_str(), &status), 0);
  // 0644: the owner may write, and everyone may read.
  EXPECT_EQ(status.st_mode & 0777, 0644U);
  EXPECT_EQ(platform::autostart::is_enabled(login_), true);
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(login_.folders.machine), {}), 1);
}

// The machine folder's parent is made read and search only, so a standard user cannot create the
// autostart folder there, a refusal that sends the entry to the user scope.
TEST_F(XdgAutostartTest, AMachineFolderThatRefusesSendsTheEntryToTheUser) {
  fs::create_directories(login_.folders.machine.parent_path());
  fs::create_directories(login_.folders.user.parent_path());
  fs::permissions(login_.folders.machine.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  const auto enabled = as_standard_user([this] { return platform::autostart::enable(login_); });
  // None here means the child could not drop root's rights, so the scenario could not be tested.
  ASSERT_TRUE(enabled.has_value()) << "cannot act as a standard user here";
  EXPECT_TRUE(*enabled);
  EXPECT_FALSE(fs::exists(machine_file()));
  EXPECT_EQ(read(user_file()), platform::autostart::desktop_entry_text(login_.entry));
  EXPECT_EQ(platform::autostart::is_enabled(login_), true);
  EXPECT_EQ(as_standard_user([this] { return platform::autostart::disable(login_); }), true);
  EXPECT_FALSE(fs::exists(user_file()));
  EXPECT_EQ(platform::autostart::is_enabled(login_), false);
}

// The machine folder is read-only: as a standard user the machine removal is refused, which
// disable excuses, the user entry is removed, and the remaining machine entry keeps login start
// enabled.
TEST_F(XdgAutostartTest, AMachineEntryTheUserCannotRemoveStaysEnabled) {
  write(machine_file(), "[Desktop Entry]\nExec=k\n");
  write(user_file(), "[Desktop Entry]\nExec=k\n");
  fs::permissions(login_.folders.machine, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(as_standard_user([this] { return platform::autostart::disable(login_); }), true);
  EXPECT_TRUE(fs::exists(machine_file()));
  EXPECT_FALSE(fs::exists(user_file()));
  EXPECT_EQ(platform::autostart::is_enabled(login_), true);
}

TEST_F(XdgAutostartTest, AMachineFolderThatCannotBeOneSendsTheEntryToTheUser) {
  // Not even root can write there; the entry goes to the user as when the machine refuses.
  struct Case {
    const char* name;
    void (*arrange)(const fs::path& machine);
  };
  const Case cases[] = {
      {"a file in place of the config folder",
       [](const fs::path& machine) { write(machine.parent_path(), ""); }},
      {"a file in place of the autostart folder", [](const fs::path& machine) { write(machine, ""); }},
      {"a symbolic link loop", [](const fs::path& machine) {
         fs::create_directories(machine.parent_path());
         fs::create_symlink(machine.filename(), machine);
       }},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    // Both folder trees are cleared so that each case starts bare; the error_code overload keeps
    // remove_all from throwing on a missing folder.
    fs::remove_all(root_ / "etc-xdg", ignored);
    fs::remove_all(root_ / "home-config", ignored);
    c.arrange(login_.folders.machine);
    EXPECT_TRUE(platform::autostart::enable(login_).has_value()) << c.name;
    EXPECT_EQ(read(user_file()), platform::autostart::desktop_entry_text(login_.entry)) << c.name;
    EXPECT_EQ(platform::autostart::is_enabled(login_), true) << c.name;
    EXPECT_TRUE(platform::autostart::disable(login_).has_value()) << c.name;
    EXPECT_FALSE(fs::exists(user_file())) << c.name;
    EXPECT_EQ(platform::autostart::is_enabled(login_), false) << c.name;
  }
}

// Both scopes are blocked by files; the machine's refusal passes the write on, and the user's
// failure becomes the error.
TEST_F(XdgAutostartTest, AUserFolderThatCannotBeOneIsTheAnswer) {
  write(login_.folders.machine.parent_path(), "");
  write(login_.folders.user, "");
  const auto enabled = platform::autostart::enable(login_);
  ASSERT_FALSE(enabled.has_value());
  // The error text must name the user folder, so the message tells where the write failed.
  EXPECT_NE(enabled.error().find(login_.folders.user.string()), std::string::npos)
      << enabled.error();
  EXPECT_EQ(platform::autostart::is_enabled(login_), false);
}

TEST_F(XdgAutostartTest, DisableRemovesBothEntriesAndAMissingOneIsNoError) {
  write(machine_file(), "[Desktop Entry]\nExec=k\n");
  write(user_file(), "[Desktop Entry]\nExec=k\n");
  ASSERT_TRUE(platform::autostart::disable(login_).has_value());
  EXPECT_FALSE(fs::exists(machine_file()));
  EXPECT_FALSE(fs::exists(user_file()));
  // A second disable finds nothing to remove, and a missing entry is not an error.
  EXPECT_TRUE(platform::autostart::disable(login_).has_value()) << "nothing left to remove";
  EXPECT_EQ(platform::autostart::is_enabled(login_), false);
}

// Any entry of the file name counts, whatever its Exec; Hidden or the desktop's switch in either
// scope disables the entry of the other, and a file that is not text makes the answer an error.
TEST_F(XdgAutostartTest, IsEnabledReadsBothScopes) {
  struct Case {
    const char* name;
    std::optional<std::string> machine;
    std::optional<std::string> user;
    std::optional<bool> enabled;  // none: an error
  };
  const std::string entry = "[Desktop Entry]\nExec=another program\n";
  const std::string hidden = "[Desktop Entry]\nExec=k\nHidden=true\n";
  const std::string switched_off = "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n";
  const Case cases[] = {
      {"no entry", std::nullopt, std::nullopt, false},
      {"any entry of the name counts", entry, std::nullopt, true},
      {"user entry", std::nullopt, entry, true},
      {"machine entry disabled by the user", entry, hidden, false},
      {"user entry disabled by the machine", switched_off, entry, false},
      {"the only entry disabled", std::nullopt, hidden, false},
      {"not text", std::string("\xff\xfe[Desktop Entry]\n"), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove_all(root_ / "etc-xdg", ignored);
    fs::remove_all(root_ / "home-config", ignored);
    if (c.machine) {
      write(machine_file(), *c.machine);
    }
    if (c.user) {
      write(user_file(), *c.user);
    }
    const auto enabled = platform::autostart::is_enabled(login_);
    if (c.enabled) {
      EXPECT_EQ(enabled, *c.enabled) << c.name;
    } else {
      EXPECT_FALSE(enabled.has_value()) << c.name;
    }
  }
}

TEST_F(XdgAutostartTest, AFolderInPlaceOfTheEntryIsAnError) {
  // A folder at the entry's path cannot be read as an entry, so the answer is an error rather than
  // false.
  fs::create_directories(user_file());
  EXPECT_FALSE(platform::autostart::is_enabled(login_).has_value());
}

// Enable overwrites the hidden machine entry with a fresh one, since the machine folder is
// writable here.
TEST_F(XdgAutostartTest, EnableAfterADisabledEntryMakesItRunAgain) {
  write(machine_file(), "[Desktop Entry]\nExec=k\nHidden=true\n");
  ASSERT_EQ(platform::autostart::is_enabled(login_), false);
  ASSERT_TRUE(platform::autostart::enable(login_).has_value());
  EXPECT_EQ(platform::autostart::is_enabled(login_), true);
}

// A refusal sends the entry on to the user's folder; any other failure is the answer.
TEST(AutostartRefusalTest, OnlyErrorsThatMeanTheScopeCannotHoldTheEntryAreRefusals) {
  // Access, permission, read-only, not-a-folder and link-loop errors are refusals; a full disk, an
  // I/O error and a missing path are not.
  const std::map<int, bool> cases{
      {EACCES, true}, {EPERM, true},   {EROFS, true}, {ENOTDIR, true},
      {ELOOP, true},  {ENOSPC, false}, {EIO, false},  {ENOENT, false},
  };
  for (const auto& [error_number, refused] : cases) {
    EXPECT_EQ(platform::autostart::is_refusal(error_number), refused) << error_number;
  }
}

// The machine folder is the first absolute entry of XDG_CONFIG_DIRS plus "autostart"; unset, empty
// or only relative entries fall back to /etc/xdg. The user folder comes from HOME.
TEST(AutostartFoldersTest, MachineScopeIsTheFirstAbsoluteConfigDir) {
  struct Case {
    const char* name;
    std::optional<std::string> config_dirs;
    const char* machine;
  };
  const Case cases[] = {
      {"unset", std::nullopt, "/etc/xdg/autostart"},
      {"empty", "", "/etc/xdg/autostart"},
      {"first of several", "/opt/xdg:/etc/xdg", "/opt/xdg/autostart"},
      {"relative entries are skipped", "rel:/srv/xdg", "/srv/xdg/autostart"},
      {"only relative entries", "rel:other", "/etc/xdg/autostart"},
  };
  for (const Case& c : cases) {
    const auto folders = platform::known_folders_from(
        [&c](std::string_view name) -> std::optional<std::string> {
          if (name == "HOME") {
            return "/home/u";
          }
          return name == "XDG_CONFIG_DIRS" ? c.config_dirs : std::nullopt;
        });
    ASSERT_TRUE(folders.has_value()) << c.name;
    const auto autostart = platform::autostart::autostart_folders(*folders);
    EXPECT_EQ(autostart.machine, c.machine) << c.name;
    EXPECT_EQ(autostart.user, "/home/u/.config/autostart") << c.name;
  }
}

// The entry name comes from the package name, the program from executable_path and the arguments
// from the facility's options; the machine folder comes from the last folder given and the user
// folder from the config home.
TEST(AutostartFacilityTest, FixesTheEntryFromThePackageNameAndTheRunningExecutable) {
  auto control = std::make_shared<platform::testing::TestControl>();
  control->executable_path = kProgram;
  control->folders = {"/h/.config", "/h/.local/share", "/h/.cache", "/h/runtime", "/x/xdg"};
  platform::Context context;
  context.package_info.name = "Korvana Workspace";
  platform::AppBuilder builder;
  builder.add_facility(platform::autostart::make_facility({.args = {"--minimized"}}));
  auto app = std::move(builder).build(context,
                                      std::make_unique<platform::testing::TestRuntime>(control));
  ASSERT_TRUE(app.has_value()) << app.error();
  const LoginStart& login = app->handle().state<LoginStart>();
  EXPECT_EQ(login.entry, (platform::autostart::LoginStartEntry{"Korvana Workspace", kProgram,
                                                               {"--minimized"}}));
  EXPECT_EQ(login.folders.machine, "/x/xdg/autostart");
  EXPECT_EQ(login.folders.user, "/h/.config/autostart");
}

// Without the executable's path, the build fails with this text instead of writing an entry with
// no program.
TEST(AutostartFacilityTest, WithoutTheExecutablesPathTheBuildFails) {
  auto control = std::make_shared<platform::testing::TestControl>();
  control->executable_path.reset();
  platform::AppBuilder builder;
  builder.add_facility(platform::autostart::make_facility({.args = {"--minimized"}}));
  const auto app = std::move(builder).build(
      platform::Context{}, std::make_unique<platform::testing::TestRuntime>(control));
  ASSERT_FALSE(app.has_value());
  EXPECT_EQ(app.error(), "autostart: the path of the running executable is not known");
}

}  // namespace
