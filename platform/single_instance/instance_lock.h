// The lock that makes one copy of the program the first: a lock file held with flock for the
// life of the process. The kernel drops it when the process ends, however it ends.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "platform/posix/unique_fd.h"

namespace platform::single_instance {

struct LockTaken {
  posix::UniqueFd fd;  // closing it releases the lock
};
// Another process holds it: this is a second start.
struct LockHeldElsewhere {};
// The file cannot be opened or locked for any other reason.
struct LockUnavailable {
  std::string reason;
};
using LockAttempt = std::variant<LockTaken, LockHeldElsewhere, LockUnavailable>;

// Never waits. The file is created (mode 0600) when missing and never removed, so two starts
// always lock the same file. A symbolic link is never followed, and anything but a regular file
// at the path is unavailable.
[[nodiscard]] LockAttempt try_instance_lock(const std::filesystem::path& path);
// The same for the entry `name` of the open folder `folder_fd`.
[[nodiscard]] LockAttempt try_instance_lock(int folder_fd, const std::string& name);

}  // namespace platform::single_instance
