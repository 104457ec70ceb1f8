// The folder that holds the lock and the socket. It must be the user's own, and no one else may
// write to it: there, another user could hold the lock or plant entries at its paths. The runtime
// folder must moreover be closed to everyone else, as the XDG Base Directory Specification asks
// of XDG_RUNTIME_DIR; the fallback, the program's own folder, need not be.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/result.h"
#include "platform/posix/unique_fd.h"

namespace platform::single_instance {

// What others may do in a folder that holds the lock.
enum class OthersMay {
  Nothing,  // closed to everyone else: the runtime folder
  Read,     // no one else can write: the fallback
};

// Why a folder entry with these properties cannot hold the lock of `uid`; none when it can.
[[nodiscard]] std::optional<std::string> private_folder_fault(const struct stat& found, uid_t uid,
                                                              OthersMay others);

// Opens `path` as a folder, never through a symbolic link, and judges it on the opened
// descriptor. A missing folder is made first, mode 0700 (parents as usual). The error says why
// the folder cannot serve.
[[nodiscard]] Result<posix::UniqueFd> open_private_folder(const std::filesystem::path& path,
                                                          OthersMay others);

struct FolderCandidate {
  std::filesystem::path path;
  OthersMay others = OthersMay::Nothing;
};

struct LockFolder {
  std::filesystem::path path;
  posix::UniqueFd fd;
};
struct SkippedFolder {
  std::filesystem::path path;
  std::string reason;
};
struct LockFolderChoice {
  std::optional<LockFolder> chosen;
  std::vector<SkippedFolder> skipped;  // in the order tried
};

// The first of `candidates` that is private and where a socket named `socket_name` fits a unix
// socket address; empty candidates (a folder not known) are passed over without a word.
[[nodiscard]] LockFolderChoice choose_lock_folder(std::span<const FolderCandidate> candidates,
                                                  std::string_view socket_name);

}  // namespace platform::single_instance
