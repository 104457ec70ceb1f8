#include "platform/single_instance/stray_entry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

namespace platform::single_instance {

namespace {

// Another start repairs in a moment; a folder held longer is held by something else.
constexpr auto kRepairWait = std::chrono::seconds(10);
constexpr auto kRepairPause = std::chrono::milliseconds(10);

bool is_kind(const struct stat& found, EntryKind kind) {
  return kind == EntryKind::RegularFile ? S_ISREG(found.st_mode) : S_ISSOCK(found.st_mode);
}

std::unexpected<std::string> failure(const std::filesystem::path& path, std::string_view what,
                                     std::string_view why) {
  return std::unexpected(path.string() + " " + std::string(what) + ": " + std::string(why));
}

}  // namespace

Result<void> remove_stray_entry(const LockFolder& folder, std::string_view name, EntryKind kind) {
  const std::filesystem::path path = folder.path / name;
  const std::string entry(name);
  struct stat found {};
  if (::fstatat(folder.fd.get(), entry.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) {
      return {};
    }
    return failure(path, "cannot be examined", std::strerror(errno));
  }
  // In a folder of this user's own, only a process with more rights than ours put it there.
  if (found.st_uid != ::geteuid()) {
    return failure(path, "cannot be replaced", "it belongs to another user");
  }
  if (is_kind(found, kind)) {
    return {};
  }
  if (S_ISDIR(found.st_mode)) {
    // The folder is private: nobody else can swap what is at this path meanwhile.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) {
      return failure(path, "cannot be removed", error.message());
    }
    return {};
  }
  if (::unlinkat(folder.fd.get(), entry.c_str(), 0) != 0 && errno != ENOENT) {
    return failure(path, "cannot be removed", std::strerror(errno));
  }
  return {};
}

Result<posix::UniqueFd> hold_for_repair(const LockFolder& folder) {
  // A descriptor of its own: its lock goes with it, whatever becomes of folder.fd.
  posix::UniqueFd held(::openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!held) {
    return failure(folder.path, "cannot be opened", std::strerror(errno));
  }
  const auto deadline = std::chrono::steady_clock::now() + kRepairWait;
  for (;;) {
    if (::flock(held.get(), LOCK_EX | LOCK_NB) == 0) {
      return held;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return failure(folder.path, "cannot be locked", std::strerror(errno));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return failure(folder.path, "cannot be locked", "another process keeps it locked");
    }
    std::this_thread::sleep_for(kRepairPause);
  }
}

}  // namespace platform::single_instance
