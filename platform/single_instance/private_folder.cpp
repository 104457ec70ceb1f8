/*
 * Finds a folder fit for the lock and socket. choose_lock_folder tries candidates in order and
 * skips one whose socket path would not fit an address. open_private_folder then opens the folder
 * without following links, making it first when missing, and private_folder_fault judges the
 * opened folder's kind, owner and mode. Each refusal carries its reason into the choice's skipped
 * list, in the order tried.
 */
#include "platform/single_instance/private_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/single_instance/unix_socket.h"

namespace platform::single_instance {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
// Any permission of group or others.
constexpr mode_t kOthersAccess = 0077;
// Write permission of group or others.
constexpr mode_t kOthersWrite = 0022;
constexpr mode_t kPermissionBits = 07777;

std::string mode_text(mode_t mode) {
  char text[8] = {};
  // Only permission bits, at most four octal digits plus the terminator: mode 0755 gives "0755".
  std::snprintf(text, sizeof(text), "%04o", static_cast<unsigned>(mode & kPermissionBits));
  return text;
}

// O_NOFOLLOW | O_DIRECTORY gives ENOTDIR for a symbolic link and a file alike; tell them apart.
std::string not_a_folder_reason(const std::filesystem::path& path) {
  struct stat found {};
  if (::lstat(path.c_str(), &found) != 0) {
    return std::string("it cannot be reached: ") + std::strerror(errno);
  }
  return S_ISLNK(found.st_mode) ? "it is a symbolic link" : "it is not a folder";
}

posix::UniqueFd open_folder(const std::filesystem::path& path) {
  return posix::UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

std::optional<std::string> private_folder_fault(const struct stat& found, uid_t uid,
                                               OthersMay others) {
  // The order decides which fault is named: kind, then owner, then mode.
  if (S_ISLNK(found.st_mode)) {
    return "it is a symbolic link";
  }
  if (!S_ISDIR(found.st_mode)) {
    return "it is not a folder";
  }
  if (found.st_uid != uid) {
    return "it belongs to another user";
  }
  // Refused under either OthersMay: 0775 fails here, while 0755 passes under Read but fails under
  // Nothing.
  if ((found.st_mode & kOthersWrite) != 0) {
    return "others can write to it (mode " + mode_text(found.st_mode) + ")";
  }
  if (others == OthersMay::Nothing && (found.st_mode & kOthersAccess) != 0) {
    return "others have access to it (mode " + mode_text(found.st_mode) + ")";
  }
  return std::nullopt;
}

Result<posix::UniqueFd> open_private_folder(const std::filesystem::path& path, OthersMay others) {
  posix::UniqueFd fd = open_folder(path);
  // Only a missing folder is made; any other failure is reported below.
  if (!fd && errno == ENOENT) {
    std::error_code ignored;  // a parent that cannot be made shows in mkdir's error
    std::filesystem::create_directories(path.parent_path(), ignored);
    // EEXIST: something appeared there meanwhile, and it is opened and judged like anything else.
    if (::mkdir(path.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
      return std::unexpected(std::string("it cannot be made: ") + std::strerror(errno));
    }
    // Reopened, so the made folder is judged on its descriptor too.
    fd = open_folder(path);
  }
  if (!fd) {
    // errno is from the last open, and not_a_folder_reason tells a link from a file.
    if (errno == ENOTDIR || errno == ELOOP) {
      return std::unexpected(not_a_folder_reason(path));
    }
    return std::unexpected(std::string("it cannot be opened: ") + std::strerror(errno));
  }
  struct stat found {};
  if (::fstat(fd.get(), &found) != 0) {
    return std::unexpected(std::string("it cannot be examined: ") + std::strerror(errno));
  }
  // The effective user is the one the folder must belong to.
  if (auto fault = private_folder_fault(found, ::geteuid(), others)) {
    return std::unexpected(std::move(*fault));
  }
  return fd;
}

LockFolderChoice choose_lock_folder(std::span<const FolderCandidate> candidates,
                                    std::string_view socket_name) {
  LockFolderChoice choice;
  for (const auto& [path, others] : candidates) {
    if (path.empty()) {
      continue;
    }
    // Checked before opening, so a folder that cannot serve is never made.
    if (!socket_address(path / socket_name)) {
      choice.skipped.push_back({path, "the socket path in it is too long for a socket address"});
      continue;
    }
    auto fd = open_private_folder(path, others);
    if (!fd) {
      choice.skipped.push_back({path, std::move(fd.error())});
      continue;
    }
    choice.chosen = LockFolder{path, std::move(*fd)};
    // The first fit wins; later candidates are not tried.
    break;
  }
  return choice;
}

}  // namespace platform::single_instance
