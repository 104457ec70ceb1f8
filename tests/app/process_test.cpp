// Process facts and the detached start used for a restart (no display needed).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gtk/process_info.h"
#include "platform/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A descriptor number far above what the test itself opens.
constexpr int kInheritableDescriptor = 77;
// The limit is generous because the detached child is scheduled independently of the test and may
// start late.
constexpr auto kChildTimeout = std::chrono::seconds(30);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

std::string read_file(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Waits (generously) for the child to finish writing; the child renames its output into place.
bool wait_for(const fs::path& path) {
  // Because the child writes a temporary file and then renames it, the file's existence means its
  // content is complete. The function returns false only after the deadline passes.
  const auto deadline = std::chrono::steady_clock::now() + kChildTimeout;
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

// This depends on the test binary being named app_tests, both as argv[0] and as the resolved
// executable.
TEST(ProcessInfoTest, CommandLineAndExecutableAreThisProcess) {
  const auto args = platform::gtk::read_command_line();
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(fs::path(args.front()).filename(), "app_tests");
  const auto executable = platform::gtk::resolve_executable_path();
  ASSERT_TRUE(executable.has_value());
  EXPECT_TRUE(executable->is_absolute());
  EXPECT_EQ(executable->filename(), "app_tests");
}

// Descriptor 77 is opened without close-on-exec. Inside the script, "sh" becomes $0 and the output
// path $1, which is shifted off. Each remaining argument is printed in brackets, so an empty one
// shows as [] and "$HOME" or a space come back unexpanded and unsplit. The /proc checks report
// whether 77 and stderr are open in the child.
TEST(SpawnTest, ChildGetsTheArgumentsVerbatimAndNoDescriptorBeyondTheStandardOnes) {
  const platform::testing::TempFolder dir("korvana-spawn");
  const fs::path done = dir.path() / "done";
  // An inheritable descriptor, as a library might leave one open without close-on-exec.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  ASSERT_EQ(::dup2(leaked, kInheritableDescriptor), kInheritableDescriptor);
  ::close(leaked);

  const std::string script =
      "out=\"$1\"; shift; { for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done;"
      " if [ -e /proc/$$/fd/" + std::to_string(kInheritableDescriptor) +
      " ]; then echo leaked; else echo closed; fi;"
      " if [ -e /proc/$$/fd/2 ]; then echo stderr-kept; fi; } > \"$out.tmp\";"
      " mv \"$out.tmp\" \"$out\"";
  const std::vector<std::string> args{"-c", script, "sh", done.string(),
                                      "--minimized", "korvana://open?server=a b", "", "$HOME"};
  // The parent closes 77 only after the spawn, so the descriptor was open while the child started.
  ASSERT_TRUE(platform::gtk::spawn_detached("/bin/sh", args).has_value());
  ::close(kInheritableDescriptor);

  ASSERT_TRUE(wait_for(done));
  EXPECT_EQ(read_file(done),
            "[--minimized]\n[korvana://open?server=a b]\n[]\n[$HOME]\nclosed\nstderr-kept\n");
}

TEST(SpawnTest, MissingProgramIsAnError) {
  // Failing to start is reported through the return value, not left to a child that exits.
  EXPECT_FALSE(platform::gtk::spawn_detached("/nonexistent/korvana", {}).has_value());
}

}  // namespace
