#include "platform/single_instance/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::single_instance {

namespace {

constexpr mode_t kLockFileMode = 0600;

}  // namespace

LockAttempt try_instance_lock(const std::filesystem::path& path) {
  posix::UniqueFd fd(
      ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kLockFileMode));
  if (!fd) {
    return LockUnavailable{std::strerror(errno)};
  }
  int locked = 0;
  do {
    locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) {
    return LockTaken{std::move(fd)};
  }
  if (errno == EWOULDBLOCK) {
    return LockHeldElsewhere{};
  }
  return LockUnavailable{std::strerror(errno)};
}

}  // namespace platform::single_instance
