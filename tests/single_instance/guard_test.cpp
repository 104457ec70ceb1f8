// The single-instance guard as the shell runs it: the first copy holds the lock and services the
// socket on its loop; a second copy hands over and ends before its runtime starts.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/app.h"
#include "platform/app/fatal.h"
#include "platform/single_instance/frame.h"
#include "platform/single_instance/hand_over_client.h"
#include "platform/single_instance/hand_over_server.h"
#include "platform/single_instance/instance_lock.h"
#include "platform/single_instance/payload.h"
#include "platform/single_instance/single_instance.h"
#include "platform/single_instance/unix_socket.h"
#include "platform/testing/test_runtime.h"
#include "tests/single_instance/temp_dir.h"

namespace {

using namespace platform::single_instance;
using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr const char* kIdentifier = "com.example.guard";
constexpr const char* kProgram = "/usr/bin/korvana-workspace";
constexpr auto kPatience = 10s;

// One on_second_instance call as the first copy received it: the working directory the second copy
// sent and that copy's arguments. Defaulted equality lets tests compare whole lists of calls.
struct Call {
  std::string cwd;
  std::vector<std::string> args;
  friend bool operator==(const Call&, const Call&) = default;
};

// The runtime folder of one test, with the guard's two names in it.
class RuntimeDir : public single_instance_test::TempDir {
 public:
  // These are the guard's two paths when the runtime folder is this test folder itself, which is
  // what GuardedCopy passes when no runtime folder is given.
  [[nodiscard]] std::filesystem::path lock() const { return path() / (kIdentifier + "-sim"s); }
  [[nodiscard]] std::filesystem::path socket() const { return path() / (kIdentifier + "-sic"s); }
};

// A copy of the program with the guard alone, on the in-memory runtime.
struct GuardedCopy {
  // Building the App runs the guard. A first copy takes the lock, listens and starts its runtime;
  // a later copy hands its arguments to the one listening and is ended before its runtime starts,
  // so this constructor returns only after that hand-over. The callback holds `this`, so calls
  // reach this object only while it stays where it was built.
  GuardedCopy(const RuntimeDir& dir, std::vector<std::string> args,
              std::optional<std::filesystem::path> runtime_dir = std::nullopt) {
    control->arguments = std::move(args);
    // Folders go in the order config, data, cache, runtime. The fallback tests expect the
    // program's own folder under the third.
    control->folders = {dir.path() / "config", dir.path() / "data", dir.path() / "cache",
                        runtime_dir.value_or(dir.path())};
    platform::AppBuilder builder;
    builder.add_facility(make_facility({.on_second_instance =
                                            [this](platform::AppHandle,
                                                   const std::vector<std::string>& handed,
                                                   const std::string& cwd) {
                                              calls.push_back(Call{cwd, handed});
                                            }}));
    platform::Context context;
    context.identifier = kIdentifier;
    auto built = std::move(builder).build(std::move(context),
                                          std::make_unique<platform::testing::TestRuntime>(control));
    EXPECT_TRUE(built.has_value());
    app.emplace(std::move(*built));
  }
  // The test runtime's config is set only once the runtime starts, so its absence marks a copy
  // that stopped at the guard.
  [[nodiscard]] bool runtime_started() const { return control->config.has_value(); }
  // Services the socket as the loop would, until `done` or the patience runs out.
  bool service_until(const std::function<bool()>& done,
                     std::chrono::milliseconds patience = kPatience) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      // Short slices keep the deadline checked often while watched descriptors are served.
      control->service_watches(10ms);
    }
    // done is asked once more after the deadline, so a condition met during the last slice still
    // counts.
    return done();
  }

  // Shared with the TestRuntime the app owns, so the test can still read what the runtime recorded
  // after construction.
  std::shared_ptr<platform::testing::TestControl> control =
      std::make_shared<platform::testing::TestControl>();
  std::optional<platform::App> app;
  std::vector<Call> calls;
};

// A second copy started on its own thread while the first services its socket.
std::shared_ptr<platform::testing::TestControl> second_start(
    const GuardedCopy& first, const RuntimeDir& dir, std::vector<std::string> args,
    std::optional<std::filesystem::path> runtime_dir = std::nullopt) {
  std::shared_ptr<platform::testing::TestControl> second_control;
  std::atomic<bool> ended = false;
  // The second copy blocks until the first answers, and the first answers only while this thread
  // services its socket, so the two must run on different threads.
  std::thread second([&] {
    GuardedCopy second_copy(dir, std::move(args), runtime_dir);
    // Copied out before second_copy is destroyed at the end of the lambda. It is read only after
    // join, which orders this write before the return.
    second_control = second_copy.control;
    ended = true;
  });
  EXPECT_TRUE(first.service_until([&] { return ended.load(); }));
  second.join();
  return second_control;
}

TEST(GuardTest, TheFirstCopyHoldsTheLockListensAndStartsItsRuntime) {
  RuntimeDir dir;
  GuardedCopy first(dir, {kProgram});
  EXPECT_TRUE(first.runtime_started());
  // The open copy holds the lock, so even a try from this same process finds it held.
  EXPECT_TRUE(std::holds_alternative<LockHeldElsewhere>(try_instance_lock(dir.lock())));
  EXPECT_TRUE(std::filesystem::is_socket(dir.socket()));
  // Until a peer connects, the listening socket is the one descriptor watched.
  EXPECT_EQ(first.control->watched_fds().size(), 1U);
  EXPECT_TRUE(first.calls.empty());
}

TEST(GuardTest, ARuntimeFolderNotMadeYetIsMadeAndHoldsTheLock) {
  RuntimeDir dir;
  // A folder under cache that does not exist yet; the guard must create it before it can put the
  // lock there.
  const std::filesystem::path runtime = dir.path() / "cache" / "not-made-yet";
  GuardedCopy first(dir, {kProgram}, runtime);
  EXPECT_TRUE(std::holds_alternative<LockHeldElsewhere>(
      try_instance_lock(runtime / (kIdentifier + "-sim"s))));
  EXPECT_TRUE(std::filesystem::is_socket(runtime / (kIdentifier + "-sic"s)));
}

TEST(GuardTest, ASecondCopyHandsOverAndEndsWithZeroBeforeItsRuntimeStarts) {
  RuntimeDir dir;
  GuardedCopy first(dir, {kProgram});
  // An empty argument and a bar inside an argument must come through unchanged, since the older
  // payload form split at bars.
  const std::vector<std::string> args{kProgram, "korvana://open?server=x", "", "a|b"};
  const auto second = second_start(first, dir, args);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->terminated_with, 0);
  EXPECT_FALSE(second->config.has_value()) << "the second copy started its runtime";
  EXPECT_TRUE(second->created_labels.empty());
  EXPECT_EQ(std::ranges::count(second->trace, "loop-ready"), 0);
  // The second copy sends its own working directory, which is this process's.
  EXPECT_EQ(first.calls, (std::vector<Call>{{std::filesystem::current_path().string(), args}}));
}

TEST(GuardTest, TheCleanUpReleasesLockAndSocketForTheNextFirstCopy) {
  RuntimeDir dir;
  {
    GuardedCopy first(dir, {kProgram});
    // Restarting from inside run spawns one new copy. By then the first copy must have removed its
    // socket and let go of its lock, which the two checks after run confirm.
    first.control->steps.emplace_back(
        [&first](platform::testing::TestControl&) { first.app->handle().restart(); });
    first.app->run();
    ASSERT_EQ(first.control->spawned.size(), 1U);
    EXPECT_FALSE(std::filesystem::exists(dir.socket()));
    // Taking the lock from here shows the first copy no longer holds it.
    EXPECT_TRUE(std::holds_alternative<LockTaken>(try_instance_lock(dir.lock())));
  }
  GuardedCopy next(dir, {kProgram});
  EXPECT_TRUE(next.runtime_started());
  EXPECT_TRUE(std::filesystem::is_socket(dir.socket()));
}

TEST(GuardTest, ASocketLeftByACrashedCopyNeverBlocksTheNextStart) {
  RuntimeDir dir;
  {
    // This stands for a crashed copy's leftovers. The next first copy must replace the file rather
    // than be stopped by it.
    auto crashed = listen_for_hand_overs(dir.socket());  // its file stays behind
    ASSERT_TRUE(crashed.has_value());
  }
  GuardedCopy first(dir, {kProgram});
  EXPECT_TRUE(first.runtime_started());
  const auto second = second_start(first, dir, {kProgram});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->terminated_with, 0);
  EXPECT_EQ(first.calls.size(), 1U);
}

// Sends `frame` as a second start would and gives its outcome, while `first` services it.
HandOverOutcome send_frame(const GuardedCopy& first, const RuntimeDir& dir,
                           const std::string& frame) {
  std::optional<HandOverOutcome> outcome;
  std::atomic<bool> done = false;
  // hand_over waits for the answer, so it runs on its own thread while this one services the
  // socket.
  std::thread sender([&] {
    outcome = hand_over(dir.socket(), frame);
    done = true;
  });
  first.service_until([&] { return done.load(); });
  sender.join();
  return outcome.value_or(HandOverOutcome::NoAnswer);
}

TEST(GuardTest, KindsAreReadAsThePayloadSaysAndOthersAnsweredAndIgnored) {
  struct Case {
    const char* name;
    std::uint32_t kind;
    std::string payload;
    std::vector<Call> expected;
  };
  // Each case sends one raw frame. The current kind splits at NULs; the older kind splits at bars
  // and stops at the first NUL; a bad UTF-8 byte becomes the replacement bytes; an unknown kind is
  // still answered but produces no call.
  const Case cases[] = {
      {"current form", kPayloadKind, "/w\0/p\0--minimized"s, {{"/w", {"/p", "--minimized"}}}},
      {"older form", kLegacyPayloadKind, "/w|/p|korvana://x\0ignored"s,
       {{"/w", {"/p", "korvana://x"}}}},
      {"invalid UTF-8 replaced", kPayloadKind, "/w\xFF\0/p"s, {{"/w\xEF\xBF\xBD", {"/p"}}}},
      {"another kind", 7, "/w\0/p"s, {}},
  };
  for (const Case& c : cases) {
    // A fresh folder and a fresh first copy per case, so the calls of one case never reach the
    // next.
    RuntimeDir dir;
    GuardedCopy first(dir, {kProgram});
    EXPECT_EQ(send_frame(first, dir, encode_frame(c.kind, c.payload)), HandOverOutcome::Answered)
        << c.name;
    EXPECT_EQ(first.calls, c.expected) << c.name;
  }
}

// A connection to the first copy's socket that the test drives by hand; it never blocks.
platform::posix::UniqueFd raw_connection(const RuntimeDir& dir) {
  // Non-blocking, so the recv checks below return at once. connect still succeeds before the first
  // copy accepts, because the listener's backlog holds the connection.
  platform::posix::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const auto address = socket_address(dir.socket());
  EXPECT_TRUE(address.has_value());
  EXPECT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)),
            0);
  return fd;
}

TEST(GuardTest, SilentAndBrokenPeersNeverKeepASecondStartFromBeingHeard) {
  RuntimeDir dir;
  GuardedCopy first(dir, {kProgram});
  std::vector<platform::posix::UniqueFd> peers;
  // Each silent peer is followed by one service pass, so the first copy takes it in before the
  // next one arrives.
  for (int i = 0; i < 20; ++i) {
    peers.push_back(raw_connection(dir));  // connects and never sends
    first.control->service_watches(0ms);
  }
  auto huge = raw_connection(dir);
  // A header whose length reads 0xFFFFFFFF, far over kMaxPayloadBytes, so it can be refused before
  // any payload is sent.
  const std::string huge_header = encode_frame(kPayloadKind, "").substr(0, 4) + "\xFF\xFF\xFF\xFF";
  ASSERT_EQ(::write(huge.get(), huge_header.data(), huge_header.size()), 8);
  auto short_frame = raw_connection(dir);
  // Two bytes of a header and then the peer closes, leaving a frame that ends mid-header.
  ASSERT_EQ(::write(short_frame.get(), "\x07\x06", 2), 2);
  short_frame.reset();

  const auto second = second_start(first, dir, {kProgram, "korvana://chat"});
  ASSERT_TRUE(second);
  EXPECT_EQ(second->terminated_with, 0);
  EXPECT_EQ(first.calls, (std::vector<Call>{
                             {std::filesystem::current_path().string(), {kProgram, "korvana://chat"}}}));
  char answer = 0;
  // recv gives 0 only at end of stream, so the first copy closed that connection without sending
  // an answer byte.
  EXPECT_EQ(::recv(huge.get(), &answer, 1, MSG_DONTWAIT), 0) << "a refused frame is closed";
}

void send_bytes(const platform::posix::UniqueFd& peer, std::string_view bytes) {
  ASSERT_EQ(::send(peer.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
}

// True once the first copy has ended the connection of `peer` without answering.
bool ended_unanswered(const platform::posix::UniqueFd& peer) {
  // MSG_DONTWAIT keeps this a poll. A live connection with nothing to read gives -1, not 0.
  char byte = 0;
  return ::recv(peer.get(), &byte, 1, MSG_DONTWAIT) == 0;
}

std::string hand_over_frame(const std::string& link) {
  // A current-kind frame with /w as the working directory, as a second copy would send it for
  // `link`.
  return encode_frame(kPayloadKind, encode_payload("/w", {kProgram, link}));
}

// A burst that arrives before the first copy's loop turns waits on the socket all at once.
TEST(GuardTest, EveryWriterOfABurstIsHeardBesideAPeerThatNeverWrites) {
  RuntimeDir dir;
  GuardedCopy first(dir, {kProgram});
  const auto silent = raw_connection(dir);
  std::vector<platform::posix::UniqueFd> writers;
  std::vector<Call> expected;
  // All twenty connect and write before any servicing, so they wait on the socket together, beside
  // the silent peer.
  for (int i = 0; i < 20; ++i) {
    const std::string link = "korvana://chat/" + std::to_string(i);
    writers.push_back(raw_connection(dir));
    send_bytes(writers.back(), hand_over_frame(link));
    expected.push_back({"/w", {kProgram, link}});
  }
  EXPECT_TRUE(first.service_until([&] { return first.calls.size() >= expected.size(); }));
  // The order in which the burst is served is not fixed, so both lists are sorted by link before
  // they are compared.
  std::ranges::sort(first.calls, {}, [](const Call& call) { return call.args.back(); });
  std::ranges::sort(expected, {}, [](const Call& call) { return call.args.back(); });
  EXPECT_EQ(first.calls, expected);
  for (const auto& writer : writers) {
    char answer = 0;
    // Each writer gets exactly one answer byte back.
    EXPECT_EQ(::recv(writer.get(), &answer, 1, MSG_DONTWAIT), 1);
    EXPECT_EQ(answer, kHandOverAnswer);
  }
}

TEST(GuardTest, APeerThatStopsSendingIsEndedOnceIdleForTheLimit) {
  RuntimeDir dir;
  GuardedCopy first(dir, {kProgram});
  const std::string frame = hand_over_frame("korvana://x");
  // Nothing at all, part of the header, part of the payload.
  const std::string sent[] = {"", frame.substr(0, 3), frame.substr(0, kFrameHeaderBytes + 2)};
  std::vector<platform::posix::UniqueFd> peers;
  for (const std::string& bytes : sent) {
    peers.push_back(raw_connection(dir));
    send_bytes(peers.back(), bytes);
  }
  // Every peer must be closed without an answer. Patience is stretched by kHandOverIdleLimit
  // because no peer is closed before that much idle time has passed.
  const auto all_ended = [&] { return std::ranges::all_of(peers, ended_unanswered); };
  EXPECT_TRUE(first.service_until(all_ended, kHandOverIdleLimit + kPatience));
  EXPECT_TRUE(first.calls.empty());
}

TEST(GuardTest, PastTheLimitAPeerThatSentNothingGivesWayNotOneMidFrame) {
  RuntimeDir dir;
  GuardedCopy first(dir, {kProgram});
  const std::string frame = hand_over_frame("korvana://x");
  const auto mid_frame = raw_connection(dir);
  send_bytes(mid_frame, frame.substr(0, kFrameHeaderBytes + 2));
  // One service pass, so the first copy takes in mid_frame and its partial frame before the silent
  // peers arrive.
  first.control->service_watches(0ms);
  std::vector<platform::posix::UniqueFd> silent;
  // With mid_frame, this opens one connection more than kMaxOpenHandOvers, so one of them must
  // give way.
  for (std::size_t i = 0; i < kMaxOpenHandOvers; ++i) {
    silent.push_back(raw_connection(dir));
  }
  // Exactly one silent peer is dropped, and the peer that is part-way through a frame is kept.
  EXPECT_TRUE(first.service_until(
      [&] { return std::ranges::count_if(silent, ended_unanswered) == 1; }));
  EXPECT_FALSE(ended_unanswered(mid_frame));
  // The rest of the frame completes the held connection and produces its call.
  send_bytes(mid_frame, frame.substr(kFrameHeaderBytes + 2));
  EXPECT_TRUE(first.service_until([&] { return !first.calls.empty(); }));
  EXPECT_EQ(first.calls, (std::vector<Call>{{"/w", {kProgram, "korvana://x"}}}));
  // Still one: serving mid_frame to its end dropped no further silent peer.
  EXPECT_EQ(std::ranges::count_if(silent, ended_unanswered), 1);
}

TEST(GuardTest, ARuntimeFolderThatCannotServeGivesWayToTheFallbackFolder) {
  RuntimeDir dir;
  std::ofstream(dir.path() / "file") << "not a folder";
  const std::filesystem::path fallback = dir.path() / "cache" / kIdentifier;
  // Three runtime folders that cannot serve: a plain file; a path under that file, which cannot be
  // made; and a folder whose 120-character name leaves the socket path too long for a socket
  // address.
  const std::filesystem::path runtimes[] = {dir.path() / "file", dir.path() / "file" / "runtime",
                                            dir.path() / std::string(120, 'r')};
  for (const auto& runtime : runtimes) {
    testing::internal::CaptureStderr();
    GuardedCopy first(dir, {kProgram}, runtime);
    const std::string said = testing::internal::GetCapturedStderr();
    // Each skipped folder is named on standard error, with its reason after the colon.
    EXPECT_NE(said.find("skipped the folder " + runtime.string() + ": "), std::string::npos)
        << said;
    EXPECT_TRUE(first.runtime_started());
    EXPECT_TRUE(std::filesystem::is_socket(fallback / (kIdentifier + "-sic"s))) << runtime;
    struct stat made {};
    ASSERT_EQ(::stat(fallback.c_str(), &made), 0);
    // The fallback folder is made with owner-only permissions whatever the umask.
    EXPECT_EQ(made.st_mode & 0777, 0700U);
    // The second copy gets the same failing runtime folder, so it falls back as well and finds the
    // first copy's socket there.
    const auto second = second_start(first, dir, {kProgram, "korvana://x"}, runtime);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->terminated_with, 0);
    EXPECT_EQ(first.calls.size(), 1U) << runtime;
  }
}

// However the user's cache home is made (open to the user's group, readable by all, a link to
// another disk), the program's own folder in it, made 0700, holds the lock when the runtime
// folder cannot or is not set.
TEST(GuardTest, TheFallbackIsTheProgramsOwnFolderWhateverTheCacheHomeIs) {
  // Makes the folder and then sets its mode with chmod, so the umask does not decide the mode.
  const auto folder_with_mode = [](mode_t mode) {
    return [mode](const std::filesystem::path& path) {
      std::filesystem::create_directory(path);
      ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    };
  };
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
  };
  const Case cases[] = {
      {"readable by all", folder_with_mode(0755)},
      {"writable by the user's group", folder_with_mode(0775)},
      {"a link to a folder elsewhere",
       [](const std::filesystem::path& path) {
         std::filesystem::create_directory(path.string() + "-elsewhere");
         // The cache home becomes a symbolic link to a folder beside it.
         std::filesystem::create_directory_symlink(path.string() + "-elsewhere", path);
       }},
  };
  for (const Case& c : cases) {
    RuntimeDir dir;
    const std::filesystem::path cache = dir.path() / "cache";
    c.make(cache);
    std::ofstream(dir.path() / "file") << "not a folder";
    // Both a runtime folder that cannot serve and an unset one (an empty path) must lead to the
    // program's folder under the cache home.
    for (const auto& runtime : {dir.path() / "file", std::filesystem::path()}) {
      testing::internal::CaptureStderr();
      GuardedCopy first(dir, {kProgram}, runtime);
      const std::string said = testing::internal::GetCapturedStderr();
      // Only the program's own folder is judged, never the cache home, so the cache home is never
      // reported as skipped, whatever its mode and even when it is a link.
      EXPECT_EQ(said.find("skipped the folder " + cache.string()), std::string::npos)
          << c.name << ": " << said;
      EXPECT_TRUE(first.runtime_started()) << c.name;
      EXPECT_TRUE(std::filesystem::is_socket(cache / kIdentifier / (kIdentifier + "-sic"s)))
          << c.name << ", runtime " << runtime;
      struct stat made {};
      ASSERT_EQ(::stat((cache / kIdentifier).c_str(), &made), 0);
      EXPECT_EQ(made.st_mode & 0777, 0700U) << c.name;
      const auto second = second_start(first, dir, {kProgram, "korvana://x"}, runtime);
      ASSERT_TRUE(second) << c.name;
      EXPECT_EQ(second->terminated_with, 0) << c.name;
      EXPECT_EQ(first.calls.size(), 1U) << c.name << ", runtime " << runtime;
    }
  }
}

TEST(GuardDeathTest, WithoutAnyFolderOfItsOwnTheStartEndsNamingTheFolders) {
  // The child forks from here, so it sees the same temporary folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  RuntimeDir dir;
  std::ofstream(dir.path() / "file") << "not a folder";
  const std::filesystem::path file = dir.path() / "file";
  // Builds the app directly rather than through GuardedCopy, since the child is expected to end
  // inside build.
  const auto start = [&] {
    auto control = std::make_shared<platform::testing::TestControl>();
    // The cache slot is a plain file, so the program's folder under it cannot be reached, and the
    // runtime folder lies under that same file, so it cannot be made.
    control->folders = {dir.path() / "config", dir.path() / "data", file, file / "runtime"};
    platform::AppBuilder builder;
    builder.add_facility(make_facility({}));
    platform::Context context;
    context.identifier = kIdentifier;
    (void)std::move(builder).build(std::move(context),
                                   std::make_unique<platform::testing::TestRuntime>(control));
  };
  // The start must exit with kFatalExitStatus after naming the runtime folder, then the program's
  // folder under the file, and then saying that no folder of this user's own was found.
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(platform::kFatalExitStatus),
      "skipped the folder " + (file / "runtime").string() + ": .*\n.*skipped the folder " +
          (file / kIdentifier).string() +
          ": it cannot be reached: .*\n.*no folder of this user's own");
}

// What may stand at the lock's or the socket's path before a first start.
struct StrayEntry {
  const char* name;
  bool at_lock;  // else at the socket's path
  std::function<void(const std::filesystem::path&)> make;
};

// Each maker runs at the lock's or the socket's path before any copy starts. In the socket-link
// case the listener ends with its lambda, which leaves its socket file behind as the link's
// target.
const StrayEntry kStrayEntries[] = {
    {"a folder at the lock", true,
     [](const auto& path) { std::filesystem::create_directories(path / "inside"); }},
    {"a dangling symbolic link at the lock", true,
     [](const auto& path) { std::filesystem::create_symlink(path.string() + "-gone", path); }},
    {"a symbolic link to a file at the lock", true,
     [](const auto& path) {
       std::ofstream(path.string() + "-target") << "kept";
       std::filesystem::create_symlink(path.string() + "-target", path);
     }},
    {"a FIFO at the lock", true, [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
    {"a regular file at the socket", false,
     [](const auto& path) { std::ofstream(path) << "not a socket"; }},
    {"a folder at the socket", false,
     [](const auto& path) { std::filesystem::create_directories(path / "inside"); }},
    {"a symbolic link to a socket at the socket", false,
     [](const auto& path) {
       auto elsewhere = listen_for_hand_overs(path.string() + "-elsewhere");
       ASSERT_TRUE(elsewhere.has_value());
       std::filesystem::create_symlink(path.string() + "-elsewhere", path);
     }},
};

TEST(GuardTest, AnythingElseAtTheLockOrTheSocketIsReplacedAndOneCopyRuns) {
  for (const StrayEntry& entry : kStrayEntries) {
    RuntimeDir dir;
    entry.make(entry.at_lock ? dir.lock() : dir.socket());
    GuardedCopy first(dir, {kProgram});
    EXPECT_TRUE(first.runtime_started()) << entry.name;
    EXPECT_TRUE(std::holds_alternative<LockHeldElsewhere>(try_instance_lock(dir.lock())))
        << entry.name;
    // symlink_status looks at the entry itself, so a link to a socket does not pass for a socket.
    EXPECT_TRUE(std::filesystem::is_socket(std::filesystem::symlink_status(dir.socket())))
        << entry.name;
    const auto second = second_start(first, dir, {kProgram, "korvana://x"});
    ASSERT_TRUE(second) << entry.name;
    EXPECT_EQ(second->terminated_with, 0) << entry.name;
    EXPECT_FALSE(second->config.has_value()) << entry.name;
    EXPECT_EQ(first.calls.size(), 1U) << entry.name;
    // For the link to a file, replacing the link must leave the file it points to in place. Every
    // other entry passes this check through its name.
    EXPECT_TRUE(std::filesystem::exists(dir.lock().string() + "-target") ||
                !std::string_view(entry.name).contains("to a file"))
        << "the link's target is left alone";
  }
}

TEST(GuardDeathTest, AnEntryOfAnotherUserThatCannotBeReplacedEndsTheStartNamingIt) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to make an entry of another user";
  }
  // The child forks from here, so it sees the same temporary folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const bool at_lock : {true, false}) {
    RuntimeDir dir;
    const auto path = at_lock ? dir.lock() : dir.socket();
    std::filesystem::create_directory(path);
    // Root runs this, so a folder owned by uid 65534 belongs to another user and cannot be
    // replaced.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    // Replacing the entry fails, so the start exits fatally and names the path.
    EXPECT_EXIT({ GuardedCopy copy(dir, {kProgram}); },
                ::testing::ExitedWithCode(platform::kFatalExitStatus),
                path.string() + " cannot be replaced: it belongs to another user");
  }
}

TEST(GuardTest, ASecondStartOfFiveMebibytesOfArgumentsArrivesWhole) {
  RuntimeDir dir;
  GuardedCopy first(dir, {kProgram});
  std::vector<std::string> args{kProgram};
  for (int i = 0; i < 40; ++i) {
    // Forty arguments, each 128 KiB less eight plus its index digits, so no two are equal. That
    // comes to about 5 MiB in all, still under kMaxPayloadBytes.
    args.push_back(std::to_string(i) + std::string(128 * 1024 - 8, 'a' + (i % 26)));
  }
  const auto second = second_start(first, dir, args);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->terminated_with, 0);
  ASSERT_EQ(first.calls.size(), 1U);
  EXPECT_EQ(first.calls[0].args, args);
}

TEST(GuardTest, AHandOverThatFailsIsSaidOnStandardError) {
  RuntimeDir dir;
  // The lock is held here but no socket is ever opened, so a copy started now finds the lock taken
  // and no one listening.
  auto held = try_instance_lock(dir.lock());  // a first copy that never listens
  ASSERT_TRUE(std::holds_alternative<LockTaken>(held));
  testing::internal::CaptureStderr();
  GuardedCopy second(dir, {kProgram, "korvana://x"});
  const std::string said = testing::internal::GetCapturedStderr();
  // A failed hand-over still ends the second copy with 0.
  EXPECT_EQ(second.control->terminated_with, 0);
  EXPECT_NE(said.find("no running copy listens at " + dir.socket().string()), std::string::npos)
      << said;
}

TEST(GuardTest, ACommandLineBeyondTheCapIsNotSentAndSaidOnStandardError) {
  RuntimeDir dir;
  GuardedCopy first(dir, {kProgram});
  // One argument of kMaxPayloadBytes bytes, plus the program path and the working directory, makes
  // a payload over the cap.
  const std::vector<std::string> args{kProgram, std::string(kMaxPayloadBytes, 'a')};
  testing::internal::CaptureStderr();
  const auto second = second_start(first, dir, args);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->terminated_with, 0);
  // Nothing was sent, so the first copy got no call.
  EXPECT_TRUE(first.calls.empty());
  EXPECT_NE(said.find("is too large to hand over"), std::string::npos) << said;
}

}  // namespace
