// What both ends of the hand-over socket share: the address and the check of who is at the other
// end.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>

#include "platform/app/result.h"

namespace platform::single_instance {

// A unix socket address for `path`; an error when the path does not fit.
[[nodiscard]] Result<sockaddr_un> socket_address(const std::filesystem::path& path);

// True when `path` itself (not a symbolic link's target) is a socket of this user.
[[nodiscard]] bool is_socket_of_this_user(const std::filesystem::path& path);

// True when the process at the other end of the connected socket `fd` runs as this user.
[[nodiscard]] bool peer_is_this_user(int fd);

}  // namespace platform::single_instance
