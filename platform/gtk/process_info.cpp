/*
 * Reads this process's command line and executable from /proc and starts another program with
 * posix_spawn without waiting for it. spawn_detached builds a null-terminated argv whose first
 * element is the program path, and file actions that close every descriptor from 3 up in the
 * child.
 */
#include "platform/gtk/process_info.h"

#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

// The current environment, passed unchanged to the child.
extern char** environ;

namespace platform::gtk {

namespace {

constexpr const char* kCommandLineFile = "/proc/self/cmdline";
constexpr const char* kExecutableLink = "/proc/self/exe";
// The child keeps standard input, output and error only.
constexpr int kFirstNonStandardDescriptor = 3;

// Lets a unique_ptr destroy the actions on every return once init has succeeded.
struct FileActionsDestroy {
  void operator()(posix_spawn_file_actions_t* actions) const noexcept {
    posix_spawn_file_actions_destroy(actions);
  }
};

}  // namespace

// Each argument in the file ends in a NUL. Example: "app\0-v\0" gives {"app", "-v"}, and "\0\0"
// gives two empty strings. A last piece without a NUL is kept too. An unreadable file gives an
// empty vector.
std::vector<std::string> read_command_line() {
  std::ifstream file(kCommandLineFile, std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string current;
  for (const char c : raw) {
    if (c == '\0') {
      args.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) {
    args.push_back(std::move(current));
  }
  return args;
}

std::optional<std::filesystem::path> resolve_executable_path() {
  std::error_code error;
  // The error_code overload reports failure through error instead of throwing.
  auto path = std::filesystem::read_symlink(kExecutableLink, error);
  if (error || path.empty()) {
    return std::nullopt;
  }
  return path;
}

Result<void> spawn_detached(const std::filesystem::path& program,
                            const std::vector<std::string>& args) {
  std::vector<std::string> owned;
  owned.reserve(args.size() + 1);
  owned.push_back(program.string());
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(owned.size() + 1);
  // argv points into owned, so owned must outlive the posix_spawn call; data() on a non-const
  // string gives the char* that argv needs.
  for (auto& arg : owned) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (const int rc = posix_spawn_file_actions_init(&actions); rc != 0) {
    return std::unexpected(std::string(std::strerror(rc)));
  }
  // From here on, the actions are destroyed on every return.
  const std::unique_ptr<posix_spawn_file_actions_t, FileActionsDestroy> guard(&actions);
  // These calls return their error number rather than setting errno, and strerror turns it into
  // the message.
  if (const int rc = posix_spawn_file_actions_addclosefrom_np(&actions, kFirstNonStandardDescriptor);
      rc != 0) {
    return std::unexpected(std::string(std::strerror(rc)));
  }
  // The child's pid is not kept, and the child is not waited for.
  pid_t child = 0;
  if (const int rc = posix_spawn(&child, owned.front().c_str(), &actions, nullptr, argv.data(),
                                 environ);
      rc != 0) {
    return std::unexpected(std::string(std::strerror(rc)));
  }
  return {};
}

}  // namespace platform::gtk
