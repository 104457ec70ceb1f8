/*
 * Takes the instance lock: opens or creates the lock file relative to a folder descriptor, checks
 * on the opened descriptor that it is a regular file, then tries a non-blocking exclusive flock
 * and sorts the result into taken, held elsewhere or unavailable.
 */
#include "platform/single_instance/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::single_instance {

namespace {

constexpr mode_t kLockFileMode = 0600;

}  // namespace

LockAttempt try_instance_lock(const std::filesystem::path& path) {
  // AT_FDCWD resolves a relative path against the working directory.
  return try_instance_lock(AT_FDCWD, path.native());
}

LockAttempt try_instance_lock(int folder_fd, const std::string& name) {
  // O_NONBLOCK: a FIFO at the path must not hold the start up.
  posix::UniqueFd fd(::openat(folder_fd, name.c_str(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                              kLockFileMode));
  if (!fd) {
    return LockUnavailable{std::strerror(errno)};
  }
  struct stat found {};
  // Judged on the descriptor, so the entry cannot be swapped between the check and the lock.
  if (::fstat(fd.get(), &found) != 0) {
    return LockUnavailable{std::strerror(errno)};
  }
  if (!S_ISREG(found.st_mode)) {
    return LockUnavailable{"not a regular file"};
  }
  int locked = 0;
  do {
    locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) {
    return LockTaken{std::move(fd)};
  }
  // EWOULDBLOCK from LOCK_NB: another open file holds the lock.
  if (errno == EWOULDBLOCK) {
    return LockHeldElsewhere{};
  }
  return LockUnavailable{std::strerror(errno)};
}

}  // namespace platform::single_instance
