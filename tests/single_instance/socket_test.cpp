// The unix form of the hand-over: the lock file, the listening socket, reading a connection
// without blocking, and the second start's search, send and wait.
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/single_instance/frame.h"
#include "platform/single_instance/hand_over_client.h"
#include "platform/single_instance/hand_over_server.h"
#include "platform/single_instance/instance_lock.h"
#include "platform/single_instance/payload.h"
#include "platform/single_instance/unix_socket.h"
#include "tests/single_instance/temp_dir.h"

namespace {

using namespace platform::single_instance;
using namespace std::chrono_literals;
using namespace std::string_literals;

// A short search for tests that expect nobody to answer.
constexpr HandOverTiming kQuickTiming{
    .search_attempts = 3, .search_pause = 1ms, .answer_wait = 200ms};

using single_instance_test::TempDir;

// A second try_instance_lock on the same path reports LockHeldElsewhere while the first LockTaken
// still holds its descriptor, and succeeds again once that descriptor is closed.
TEST(InstanceLockTest, HeldOnceUntilReleased) {
  TempDir dir;
  const auto path = dir.path() / "app-sim";
  auto first = try_instance_lock(path);
  ASSERT_TRUE(std::holds_alternative<LockTaken>(first));
  EXPECT_TRUE(std::holds_alternative<LockHeldElsewhere>(try_instance_lock(path)));
  // Closing the descriptor is what releases the lock; the file itself is not removed.
  std::get<LockTaken>(first).fd.reset();
  EXPECT_TRUE(std::holds_alternative<LockTaken>(try_instance_lock(path)));
  EXPECT_TRUE(std::filesystem::exists(path)) << "the lock file stays for the next start";
}

// A path whose folder is missing and a path that is a symbolic link both give LockUnavailable
// rather than an error thrown or a file created.
TEST(InstanceLockTest, MissingFolderAndSymbolicLinkAreUnavailable) {
  TempDir dir;
  EXPECT_TRUE(std::holds_alternative<LockUnavailable>(try_instance_lock(dir.path() / "no" / "x")));
  std::filesystem::create_symlink(dir.path() / "target", dir.path() / "link-sim");
  EXPECT_TRUE(std::holds_alternative<LockUnavailable>(try_instance_lock(dir.path() / "link-sim")));
  // Had the link been followed, opening it would have created the dangling target.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "target"));
}

// Leaving the scope closes the listener but leaves its socket file, which is the state a crashed
// first instance leaves behind.
TEST(HandOverSocketTest, ASocketLeftBehindIsReplacedAndAnythingElseIsLeftAlone) {
  TempDir dir;
  const auto path = dir.path() / "app-sic";
  {
    // A copy that crashed: its socket file stays, nobody listens on it.
    auto crashed = listen_for_hand_overs(path);
    ASSERT_TRUE(crashed.has_value()) << crashed.error();
  }
  ASSERT_TRUE(std::filesystem::is_socket(path));
  auto listener = listen_for_hand_overs(path);
  ASSERT_TRUE(listener.has_value()) << listener.error();
  // The replacement socket is readable and writable by its owner only.
  struct stat mode {};
  ASSERT_EQ(::stat(path.c_str(), &mode), 0);
  EXPECT_EQ(mode.st_mode & 0777, 0600U);

  const auto file = dir.path() / "file-sic";
  std::ofstream(file) << "kept";
  // Only a socket file is replaced: a regular file at the path makes listening fail and keeps its
  // contents.
  EXPECT_FALSE(listen_for_hand_overs(file).has_value());
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  // Two hundred characters plus the folder exceed what a unix socket address can hold, so
  // listening fails instead of binding a cut-off path.
  EXPECT_FALSE(listen_for_hand_overs(dir.path() / std::string(200, 'x')).has_value())
      << "a path too long for a socket address";
}

// Both ends of one connection, as the first instance holds it after accepting.
struct Connection {
  // Non-blocking ends let read_hand_over see an empty socket as "nothing yet" instead of waiting,
  // as it would on an accepted connection.
  Connection() {
    int fds[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
    incoming.fd.reset(fds[0]);
    peer.reset(fds[1]);
  }
  // The pair's buffer takes these short writes whole, so a short write is a test failure, not
  // partial delivery.
  void send(const std::string& bytes) const {
    EXPECT_EQ(::write(peer.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  IncomingHandOver incoming;
  platform::posix::UniqueFd peer;
};

// Builds a bare eight-byte header by taking the leading four bytes of two empty frames, the second
// built with the length in the kind position, so a header can claim a length that no payload
// follows.
std::string header(std::uint32_t kind, std::uint32_t length) {
  return encode_frame(kind, "").substr(0, 4) + encode_frame(length, "").substr(0, 4);
}

TEST(ReadHandOverTest, FramesArePiecedTogetherAndBadInputIsDropped) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    bool peer_closes;
    // "more", "dropped" or the payload of the frame read
    std::string expected;
  };
  // The s suffix keeps the embedded NULs, so the payload is nine bytes and the frame is eight
  // header bytes plus nine.
  const std::string frame = encode_frame(kPayloadKind, "/w\0/p\0a|b"s);
  // The pieces 3, 7 and the rest split the frame inside its header and again inside its payload;
  // twelve bytes give the whole header but only four payload bytes.
  const Case cases[] = {
      {"whole frame", {frame}, false, "/w\0/p\0a|b"s},
      {"frame in pieces", {frame.substr(0, 3), frame.substr(3, 7), frame.substr(10)}, false,
       "/w\0/p\0a|b"s},
      {"bytes after the frame are not read", {frame + "extra"}, false, "/w\0/p\0a|b"s},
      {"short header, peer waits", {frame.substr(0, 5)}, false, "more"},
      {"short payload, peer waits", {frame.substr(0, 12)}, false, "more"},
      {"short header, peer gone", {frame.substr(0, 5)}, true, "dropped"},
      {"length beyond what comes, peer gone", {header(kPayloadKind, 100) + "abc"}, true, "dropped"},
      {"huge length", {header(kPayloadKind, 0xFFFFFFFFU)}, false, "dropped"},
      {"nothing, peer gone", {}, true, "dropped"},
      {"empty payload", {encode_frame(kPayloadKind, "")}, false, ""},
  };
  // Each case gets its own connection, so leftover bytes or a closed peer never reach the next
  // case.
  for (const Case& c : cases) {
    Connection connection;
    for (const auto& piece : c.pieces) {
      connection.send(piece);
    }
    // With the peer closed, a frame that is still short can never be completed, so the expected
    // result turns from AwaitMore to HandOverDropped.
    if (c.peer_closes) {
      connection.peer.reset();
    }
    const HandOverRead read = read_hand_over(connection.incoming);
    if (c.expected == "more") {
      EXPECT_TRUE(std::holds_alternative<AwaitMore>(read)) << c.name;
    } else if (c.expected == "dropped") {
      EXPECT_TRUE(std::holds_alternative<HandOverDropped>(read)) << c.name;
    } else {
      ASSERT_TRUE(std::holds_alternative<Frame>(read)) << c.name;
      EXPECT_EQ(std::get<Frame>(read).kind, kPayloadKind) << c.name;
      EXPECT_EQ(std::get<Frame>(read).payload, c.expected) << c.name;
    }
  }
}

// Runs `body` in a child process as the user "nobody"; its exit status.
int as_another_user(const std::function<int()>& body) {
  // The child leaves through _exit so the parent's test state and buffers are not torn down or
  // flushed twice; a failed change of identity exits with 2.
  constexpr uid_t kNobody = 65534;
  const pid_t child = ::fork();
  // The group is changed first, since once the user is no longer root setgid would be refused.
  if (child == 0) {
    ::_exit(::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? body() : 2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which matches no status the bodies return.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HandOverSocketTest, PeersOfAnotherUserAreNeitherHeardNorTold) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to start a process as another user";
  }
  TempDir dir;
  ::chmod(dir.path().c_str(), 01777);  // a shared folder, as /tmp is
  const auto path = dir.path() / "app-sic";
  auto listener = listen_for_hand_overs(path);
  ASSERT_TRUE(listener.has_value());
  ::chmod(path.c_str(), 0666);  // as a socket in a shared folder would be

  // Another user's second start: connected, but closed unread and never answered.
  const int sender = as_another_user([&] {
    // The child exits 1 only if the first instance answered, which the test forbids.
    const auto outcome = hand_over(path, encode_frame(kPayloadKind, "/w\0/p"s), kQuickTiming);
    return outcome == HandOverOutcome::Answered ? 1 : 0;
  });
  EXPECT_EQ(sender, 0);
  // The other user's connection was closed unread, so nothing is left to accept.
  auto spare = reserve_descriptor();
  EXPECT_FALSE(accept_hand_over(listener->get(), spare).has_value());

  // Another user's listener: this user's second start sends it nothing.
  const auto foreign = dir.path() / "foreign-sic";
  // A child that becomes the other user and keeps its listener open until it is killed.
  const pid_t owner = ::fork();
  if (owner == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
      ::_exit(2);
    }
    auto theirs = listen_for_hand_overs(foreign);
    if (!theirs) {
      ::_exit(3);
    }
    ::chmod(foreign.c_str(), 0666);
    ::pause();
    ::_exit(0);
  }
  // The child sets mode 0666 only after listening succeeded, so that mode is the sign that it is
  // ready.
  const auto listening = [&foreign] {
    struct stat found {};
    return ::stat(foreign.c_str(), &found) == 0 && (found.st_mode & 0777) == 0666;
  };
  // Waits up to about five seconds, one millisecond at a time.
  for (int i = 0; i < 5000 && !listening(); ++i) {
    std::this_thread::sleep_for(1ms);
  }
  const bool heard = listening();
  if (heard) {
    // The socket is writable by anyone, yet a listener owned by another user counts as no first
    // instance.
    EXPECT_EQ(hand_over(foreign, encode_frame(kPayloadKind, "x"), kQuickTiming),
              HandOverOutcome::NoFirstInstance);
  }
  // Ended whatever the outcome: a copy left waiting would keep the test's output open.
  ::kill(owner, SIGKILL);
  ::waitpid(owner, nullptr, 0);
  EXPECT_TRUE(heard) << "the other user could not listen in " << dir.path()
                     << " (is every folder above it open to others?)";
}

// Takes every free descriptor number up to `highest` and lowers the process's limit to the next
// one, so no descriptor can be made, until it goes out of scope.
class NoDescriptorsLeft {
 public:
  // dup always returns the lowest free number, so each loop fills the next gap. With highest 7 and
  // 5 and 9 free, 5 is kept, dup then gives 9, the soft limit becomes 9 and 9 is closed on return,
  // leaving no number below 9 free.
  explicit NoDescriptorsLeft(int highest) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    for (;;) {
      platform::posix::UniqueFd filler(::dup(STDIN_FILENO));
      if (!filler || filler.get() > highest) {
        rlimit lowered = saved_;
        // When dup fails, the limit is already reached, and highest + 1 is used.
        lowered.rlim_cur = static_cast<rlim_t>(filler ? filler.get() : highest + 1);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        return;
      }
      fillers_.push_back(std::move(filler));
    }
  }
  NoDescriptorsLeft(const NoDescriptorsLeft&) = delete;
  NoDescriptorsLeft& operator=(const NoDescriptorsLeft&) = delete;
  // The limit is restored before the members close the fillers.
  ~NoDescriptorsLeft() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
  std::vector<platform::posix::UniqueFd> fillers_;
};

TEST(HandOverSocketTest, WithNoDescriptorLeftAWaitingConnectionIsClosedNotLeftQueued) {
  TempDir dir;
  const auto path = dir.path() / "app-sic";
  auto listener = listen_for_hand_overs(path);
  ASSERT_TRUE(listener.has_value());
  // The spare is reserved before the limit is lowered, while a descriptor can still be made.
  auto spare = reserve_descriptor();
  ASSERT_TRUE(spare);
  const auto address = socket_address(path);
  ASSERT_TRUE(address.has_value());
  platform::posix::UniqueFd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  ASSERT_EQ(::connect(peer.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)),
            0);
  {
    // The highest of the three descriptors in use bounds the filling, so all three stay open.
    const NoDescriptorsLeft exhausted(std::max({listener->get(), spare.get(), peer.get()}));
    EXPECT_FALSE(accept_hand_over(listener->get(), spare).has_value());
  }
  // Nothing is left waiting, so the listener's watch rests; the peer sees its connection end.
  pollfd waiting{.fd = listener->get(), .events = POLLIN, .revents = 0};
  // A zero timeout polls at once; zero ready means the connection was taken off the queue, not
  // left for the next wakeup.
  EXPECT_EQ(::poll(&waiting, 1, 0), 0);
  char byte = 0;
  // Reading zero bytes is end of file: the peer sees its connection closed.
  EXPECT_EQ(::read(peer.get(), &byte, 1), 0);
  EXPECT_TRUE(spare);
}

// Both a missing path and a socket file with no listener behind it yield NoFirstInstance.
TEST(HandOverClientTest, NobodyListeningMeansNothingIsSent) {
  TempDir dir;
  const auto path = dir.path() / "app-sic";
  EXPECT_EQ(hand_over(path, encode_frame(kPayloadKind, "x"), kQuickTiming),
            HandOverOutcome::NoFirstInstance);
  {
    auto crashed = listen_for_hand_overs(path);  // left behind, nobody listens
    ASSERT_TRUE(crashed.has_value());
  }
  EXPECT_EQ(hand_over(path, encode_frame(kPayloadKind, "x"), kQuickTiming),
            HandOverOutcome::NoFirstInstance);
}

// The link points at a live listener, yet the client does not connect through it.
TEST(HandOverClientTest, ASymbolicLinkAtTheSocketsPathIsNeverFollowed) {
  TempDir dir;
  const auto elsewhere = dir.path() / "elsewhere-sic";
  auto listener = listen_for_hand_overs(elsewhere);
  ASSERT_TRUE(listener.has_value());
  const auto path = dir.path() / "app-sic";
  std::filesystem::create_symlink(elsewhere, path);
  EXPECT_EQ(hand_over(path, encode_frame(kPayloadKind, "x"), kQuickTiming),
            HandOverOutcome::NoFirstInstance);
  auto spare = reserve_descriptor();
  EXPECT_FALSE(accept_hand_over(listener->get(), spare).has_value()) << "nothing connected there";
}

// The listener never accepts, so the client waits out kQuickTiming's 200ms answer_wait and reports
// NoAnswer.
TEST(HandOverClientTest, AListenerThatNeverAnswersEndsTheWait) {
  TempDir dir;
  const auto path = dir.path() / "app-sic";
  auto listener = listen_for_hand_overs(path);
  ASSERT_TRUE(listener.has_value());
  EXPECT_EQ(hand_over(path, encode_frame(kPayloadKind, "x"), kQuickTiming),
            HandOverOutcome::NoAnswer);
}

TEST(HandOverClientTest, TheFrameArrivesWholeAndTheAnswerEndsTheHandOver) {
  TempDir dir;
  const auto path = dir.path() / "app-sic";
  auto listener = listen_for_hand_overs(path);
  ASSERT_TRUE(listener.has_value());
  const std::string payload = encode_payload("/work", {"/usr/bin/p", "", "a|b", ""});
  HandOverOutcome outcome{};
  // The second start runs on its own thread with the full timing, while this thread plays the
  // first instance.
  std::thread second([&] {
    outcome = hand_over(path, encode_frame(kPayloadKind, payload), kHandOverTiming);
  });
  std::optional<std::string> received;
  auto spare = reserve_descriptor();
  // Up to a thousand turns a millisecond apart, stopping once a frame is received.
  for (int turn = 0; turn < 1000 && !received; ++turn) {
    if (auto accepted = accept_hand_over(listener->get(), spare)) {
      // The read state starts with an empty buffer for each accepted connection.
      IncomingHandOver incoming{std::move(*accepted), {}};
      for (;;) {
        const HandOverRead read = read_hand_over(incoming);
        if (const auto* frame = std::get_if<Frame>(&read)) {
          received = std::string(frame->payload);
          // The answer is what lets hand_over return Answered instead of waiting out its timing.
          answer_hand_over(incoming.fd.get());
          break;
        }
        // On a live connection anything but a frame or AwaitMore fails the test.
        ASSERT_TRUE(std::holds_alternative<AwaitMore>(read));
        std::this_thread::sleep_for(1ms);
      }
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  second.join();
  EXPECT_EQ(outcome, HandOverOutcome::Answered);
  ASSERT_TRUE(received.has_value());
  const auto decoded = decode_payload(kPayloadKind, *received);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->cwd, "/work");
  // Empty arguments survive the round trip, the last one included.
  EXPECT_EQ(decoded->args, (std::vector<std::string>{"/usr/bin/p", "", "a|b", ""}));
}

}  // namespace
