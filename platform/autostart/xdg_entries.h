// Login start as XDG autostart entries: a desktop entry file in the machine's autostart folder
// (the first folder of $XDG_CONFIG_DIRS) or in the user's ($XDG_CONFIG_HOME).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app/result.h"
#include "platform/autostart/login_entry.h"
#include "platform/autostart/scope_rules.h"
#include "platform/paths/known_folders.h"

namespace platform::autostart {

// An empty path is a folder that is not known; nothing is read or written there.
struct AutostartFolders {
  std::filesystem::path machine;
  std::filesystem::path user;
};

[[nodiscard]] AutostartFolders autostart_folders(const KnownFolders& folders);

// Failures that mean "this scope cannot hold the entry", so the user's scope is tried: no right
// to write (EACCES, EPERM, EROFS) or a folder path that cannot be one (ENOTDIR: a file in its
// place; ELOOP: a symbolic link loop).
[[nodiscard]] bool is_refusal(int error_number);

// Replaces the file at once (a new file renamed over it), readable by everyone, creating the
// folder when it is missing.
[[nodiscard]] ScopeResult write_entry_file(const std::filesystem::path& folder,
                                           std::string_view file_name, std::string_view text);
// A missing file or folder counts as removed.
[[nodiscard]] ScopeResult remove_entry_file(const std::filesystem::path& folder,
                                            std::string_view file_name);
// The file's text; none when there is no such file. A file that cannot be read, or is not
// UTF-8 text, is an error.
[[nodiscard]] Result<std::optional<std::string>> read_entry_file(
    const std::filesystem::path& folder, std::string_view file_name);

// The scope operations on the two folders for `entry`.
[[nodiscard]] ScopeOperations xdg_scopes(const LoginStartEntry& entry,
                                         const AutostartFolders& folders);

}  // namespace platform::autostart
