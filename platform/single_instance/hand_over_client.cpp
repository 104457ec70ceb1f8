/*
 * Sends a second start's frame to the first instance. hand_over checks that this user's socket
 * stands at the path, connects without blocking and retries a set number of times, then sends the
 * frame and reads the one-byte answer. Sending and the answer share one deadline, set once the
 * connection stands, so the search time is not counted against answer_wait. Each EAGAIN becomes a
 * poll in wait_for bounded by that deadline, so no step can wait forever.
 */
#include "platform/single_instance/hand_over_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>

#include "platform/posix/unique_fd.h"
#include "platform/single_instance/frame.h"
#include "platform/single_instance/unix_socket.h"

namespace platform::single_instance {

namespace {

using Clock = std::chrono::steady_clock;

// A connection to a listener of this user; none when nobody listens (or its queue is full).
std::optional<posix::UniqueFd> connect_to(const sockaddr_un& address) {
  // Non-blocking: a listener whose queue is full makes connect fail at once instead of waiting,
  // and the caller tries again after its pause.
  posix::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) {
    return std::nullopt;
  }
  int connected = 0;
  do {
    connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  } while (connected != 0 && errno == EINTR);
  // A peer that fails peer_is_this_user gives none, so nothing is ever sent to it.
  if (connected != 0 || !peer_is_this_user(fd.get())) {
    return std::nullopt;
  }
  return fd;
}

// Waits for `events` on `fd` until `deadline`; false on time-out or error.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Rounded up so a fraction of a millisecond left polls 1 ms rather than 0, which would return
    // at once and spin; 2.4 ms left polls 3 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd watched{.fd = fd, .events = events, .revents = 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
    if (ready > 0) {
      // Only POLLERR or POLLHUP set, without the asked event, counts as an error.
      return (watched.revents & events) != 0;
    }
    if (ready < 0 && errno != EINTR) {
      return false;
    }
  }
}

bool send_all(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a peer that closed gives EPIPE here instead of a SIGPIPE that would end the
    // process.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(fd, POLLOUT, deadline)) {
        return false;
      }
    } else {
      // A send of 0 bytes or any other error gives up.
      return false;
    }
  }
  return true;
}

bool answered(int fd, Clock::time_point deadline) {
  for (;;) {
    if (!wait_for(fd, POLLIN, deadline)) {
      return false;
    }
    char answer = 0;
    const ssize_t n = ::read(fd, &answer, 1);
    if (n == 1) {
      // Any byte but kHandOverAnswer counts as no answer.
      return answer == kHandOverAnswer;
    }
    // n == 0 means the peer closed without answering.
    if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      return false;
    }
  }
}

}  // namespace

HandOverOutcome hand_over(const std::filesystem::path& socket_path, std::string_view frame,
                          const HandOverTiming& timing) {
  const auto address = socket_address(socket_path);
  if (!address) {
    return HandOverOutcome::NoFirstInstance;
  }
  std::optional<posix::UniqueFd> connection;
  // With kHandOverTiming, 40 tries 25 ms apart wait about 1 s for a first instance that holds the
  // lock but has not begun to listen.
  for (int attempt = 0; attempt < timing.search_attempts && !connection; ++attempt) {
    // connect follows a symbolic link; what stands there before the first copy replaced it
    // must not receive the payload.
    if (is_socket_of_this_user(socket_path)) {
      connection = connect_to(*address);
    }
    if (!connection) {
      std::this_thread::sleep_for(timing.search_pause);
    }
  }
  if (!connection) {
    return HandOverOutcome::NoFirstInstance;
  }
  // Set only now, so the whole of answer_wait is left for sending and the answer.
  const auto deadline = Clock::now() + timing.answer_wait;
  if (!send_all(connection->get(), frame, deadline) || !answered(connection->get(), deadline)) {
    return HandOverOutcome::NoAnswer;
  }
  return HandOverOutcome::Answered;
}

}  // namespace platform::single_instance
