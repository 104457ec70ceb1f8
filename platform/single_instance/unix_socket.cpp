/*
 * Builds the hand-over socket's address from a path, and checks the owner of the socket file and
 * of a connected peer against the effective user id.
 */
#include "platform/single_instance/unix_socket.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace platform::single_instance {

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The path must fit together with its terminating zero, because the copy below takes size plus
  // one bytes; a path exactly as long as sun_path is refused.
  if (text.size() >= sizeof(address.sun_path)) {
    return std::unexpected("the socket path " + text + " is too long");
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool is_socket_of_this_user(const std::filesystem::path& path) {
  struct stat found {};
  return ::lstat(path.c_str(), &found) == 0 && S_ISSOCK(found.st_mode) &&
         found.st_uid == ::geteuid();
}

bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  // An answer of the wrong size counts as failure, so a peer that cannot be identified is treated
  // as another user.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof(peer)) {
    return false;
  }
  return peer.uid == ::geteuid();
}

}  // namespace platform::single_instance
