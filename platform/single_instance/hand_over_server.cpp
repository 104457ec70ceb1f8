/*
 * Serves the first instance's end of the hand-over without blocking. listen_for_hand_overs binds
 * the socket at a path. accept_hand_over takes connections, and read_hand_over gathers each one's
 * bytes in its IncomingHandOver until read_frame finds a whole frame, which answer_hand_over
 * confirms with one byte. gives_way_before orders open connections for eviction, and make_timer
 * and set_timer give a timerfd the loop can watch for idle limits. The caller keeps the descriptor
 * from reserve_descriptor beside the listener and passes it to every accept.
 */
#include "platform/single_instance/hand_over_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/single_instance/unix_socket.h"

namespace platform::single_instance {

namespace {

constexpr mode_t kSocketMode = 0600;
// The kernel's ceiling: second starts that arrive while the loop has not yet turned wait queued,
// each for its answer, rather than be refused.
constexpr int kListenBacklog = SOMAXCONN;
// A frame near kMaxPayloadBytes is read over many turns of one read_hand_over call.
constexpr std::size_t kReadChunkBytes = 64 * 1024;

// Reads errno as it stands, so it must come right after the failing call.
std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// Only a socket is ours to replace.
void remove_stale_socket(const std::filesystem::path& path) {
  struct stat found {};
  // lstat, so a symbolic link at the path is judged itself, not followed; anything but a socket
  // stays, and bind then fails with EADDRINUSE.
  if (::lstat(path.c_str(), &found) == 0 && S_ISSOCK(found.st_mode)) {
    ::unlink(path.c_str());
  }
}

}  // namespace

Result<posix::UniqueFd> listen_for_hand_overs(const std::filesystem::path& path) {
  const auto address = socket_address(path);
  if (!address) {
    return std::unexpected(address.error());
  }
  posix::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) {
    return std::unexpected(system_error("socket"));
  }
  remove_stale_socket(path);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    return std::unexpected(system_error("bind " + path.string()));
  }
  // Peers are checked on every connection as well; the mode keeps others from connecting at all.
  ::chmod(path.c_str(), kSocketMode);
  if (::listen(fd.get(), kListenBacklog) != 0) {
    // Taken before unlink, which could change errno.
    const std::string error = system_error("listen");
    ::unlink(path.c_str());
    return std::unexpected(error);
  }
  return fd;
}

posix::UniqueFd reserve_descriptor() {
  // Closing it frees a slot when the descriptor table is full.
  return posix::UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
}

std::optional<posix::UniqueFd> accept_hand_over(int listener, posix::UniqueFd& spare) {
  for (;;) {
    // No address is asked for: the peer is judged by peer_is_this_user instead.
    posix::UniqueFd fd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!fd) {
      // ECONNABORTED: that connection went away before it was taken; try the next.
      if (errno == EINTR || errno == ECONNABORTED) {
        continue;
      }
      if ((errno == EMFILE || errno == ENFILE) && spare) {
        // Without a free descriptor accept fails whether or not a connection waits, so one is
        // taken at most; a further one makes the listener readable again.
        spare.reset();
        // Closed at once; the listener itself stays non-blocking, so this cannot wait.
        posix::UniqueFd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)).reset();
        // If this fails, spare stays empty and a later EMFILE just gives none.
        spare = reserve_descriptor();
      }
      // EAGAIN lands here: the queue is empty.
      return std::nullopt;
    }
    // A connection of another user closes as fd leaves scope, and the loop takes the next.
    if (peer_is_this_user(fd.get())) {
      return fd;
    }
  }
}

HandOverRead read_hand_over(IncomingHandOver& incoming) {
  std::array<char, kReadChunkBytes> buffer{};
  for (;;) {
    const FrameRead frame = read_frame(incoming.received);
    if (const auto* complete = std::get_if<Frame>(&frame)) {
      return *complete;
    }
    if (std::holds_alternative<FrameRejected>(frame)) {
      return HandOverDropped{};
    }
    // With 3 bytes held and a header of 8 needed, at most 5 are read, so bytes after the frame
    // stay in the socket.
    const std::size_t missing = std::get<FrameIncomplete>(frame).needed - incoming.received.size();
    const ssize_t n = ::read(incoming.fd.get(), buffer.data(), std::min(missing, buffer.size()));
    if (n > 0) {
      incoming.received.append(buffer.data(), static_cast<std::size_t>(n));
      // Only bytes refresh last_heard; a wake-up with nothing to read does not.
      incoming.last_heard = std::chrono::steady_clock::now();
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return AwaitMore{};
    } else {
      // n == 0 is the peer ending before a whole frame.
      return HandOverDropped{};
    }
  }
}

void answer_hand_over(int fd) {
  const char answer = kHandOverAnswer;
  ssize_t sent = 0;
  do {
    // MSG_DONTWAIT: a full buffer or a gone peer fails without waiting, and the result is ignored.
    sent = ::send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
}

bool gives_way_before(const IncomingHandOver& a, const IncomingHandOver& b) {
  // A peer that has sent nothing gives way to one mid-frame, whatever their times.
  if (a.received.empty() != b.received.empty()) {
    return a.received.empty();
  }
  // Of two alike, the one heard from earlier goes first.
  return a.last_heard < b.last_heard;
}

Result<posix::UniqueFd> make_timer() {
  posix::UniqueFd fd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  if (!fd) {
    return std::unexpected(system_error("timerfd_create"));
  }
  return fd;
}

void set_timer(int timer, std::optional<std::chrono::steady_clock::time_point> at) {
  // Zeroed, so it_interval stays zero (one-shot), and with no `at` the zero it_value stops the
  // timer.
  itimerspec when{};
  if (at) {
    // Relative, and never zero, which would stop it.
    const auto left = std::max(std::chrono::ceil<std::chrono::nanoseconds>(
                                   *at - std::chrono::steady_clock::now()),
                               std::chrono::nanoseconds(1));
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    when.it_value.tv_sec = static_cast<time_t>(seconds.count());
    // Split into whole seconds and the rest: 2.5 s left gives tv_sec 2 and tv_nsec 500000000.
    when.it_value.tv_nsec = static_cast<long>((left - seconds).count());
  }
  ::timerfd_settime(timer, 0, &when, nullptr);
}

}  // namespace platform::single_instance
