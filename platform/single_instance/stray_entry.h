// What stands at the lock's or the socket's path and is not what the guard makes there: a
// folder, a symbolic link, a file of the wrong kind. Left in place it would keep the lock from
// being taken or the socket from being bound, so it is removed.
#pragma once

#include <string_view>

#include "platform/app/result.h"
#include "platform/posix/unique_fd.h"
#include "platform/single_instance/private_folder.h"

namespace platform::single_instance {

enum class EntryKind {
  RegularFile,  // the lock file
  Socket,       // the hand-over socket (a stale one is replaced when binding)
};

// Removes the entry `name` in `folder` unless it is missing or an entry of `kind`; never follows
// a symbolic link. An entry of another user is left alone and gives an error, as does one that
// cannot be removed; the error names the path.
[[nodiscard]] Result<void> remove_stray_entry(const LockFolder& folder, std::string_view name,
                                              EntryKind kind);

// Holds `folder` against other starts repairing it at the same time: two of them that both saw
// a stray entry must not remove the lock file the first of them made in its place. Waits a
// bounded time; released when the descriptor closes.
[[nodiscard]] Result<posix::UniqueFd> hold_for_repair(const LockFolder& folder);

}  // namespace platform::single_instance
