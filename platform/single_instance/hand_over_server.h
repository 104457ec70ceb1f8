// The first instance's end of the hand-over: a listening unix socket, and connections read
// without ever blocking, so a slow, silent or hostile peer cannot stall the UI thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "platform/app/result.h"
#include "platform/posix/unique_fd.h"
#include "platform/single_instance/frame.h"

namespace platform::single_instance {

// Each connection is bounded rather than any dropped for others waiting: a peer that sends nothing
// for the idle limit is ended, and past the open limit the peer that gives way first (see
// gives_way_before) makes room for a new one. Both are far above what a burst of real second
// starts needs, each of which sends its whole frame at once.
inline constexpr std::chrono::seconds kHandOverIdleLimit{5};
inline constexpr std::size_t kMaxOpenHandOvers = 64;

// Listens at `path` (non-blocking, close-on-exec, mode 0600). The caller holds the instance lock,
// so a socket found there was left by a copy that ended and is replaced; anything else there is
// left alone and gives an error.
[[nodiscard]] Result<posix::UniqueFd> listen_for_hand_overs(const std::filesystem::path& path);

// A descriptor kept in reserve for accept_hand_over (one on /dev/null).
[[nodiscard]] posix::UniqueFd reserve_descriptor();

// Takes one waiting connection; none when none is waiting. A connection from a process of
// another user is closed at once and gives none too. When the process has no descriptor left,
// `spare` is given up for a moment to take the waiting connection off the queue and close it:
// left queued, it would keep the listener readable and its watch running without pause.
[[nodiscard]] std::optional<posix::UniqueFd> accept_hand_over(int listener,
                                                             posix::UniqueFd& spare);

// One connection and what it has sent so far.
struct IncomingHandOver {
  posix::UniqueFd fd;
  std::string received;
  // Made, or the last bytes read.
  std::chrono::steady_clock::time_point last_heard = std::chrono::steady_clock::now();
};
// Nothing more to read for now.
struct AwaitMore {};
// The peer ended before a whole frame, sent a frame that is refused, or the read failed.
struct HandOverDropped {};
// `Frame` views `received` of the connection it came from.
using HandOverRead = std::variant<AwaitMore, Frame, HandOverDropped>;

// Reads what has arrived, never past the end of the first frame.
[[nodiscard]] HandOverRead read_hand_over(IncomingHandOver& incoming);

// Tells the second start its hand-over was handled; a peer that is gone is no error.
void answer_hand_over(int fd);

// Whether `a` is ended before `b` to make room: a peer that has sent nothing before one
// mid-frame, and of two alike the one idle longer.
[[nodiscard]] bool gives_way_before(const IncomingHandOver& a, const IncomingHandOver& b);

// A timer that the loop watches like any descriptor (non-blocking, close-on-exec): readable
// once the time it was set to has come.
[[nodiscard]] Result<posix::UniqueFd> make_timer();
// Sets `timer` to `at`, or stops it with none; either clears what it had counted.
void set_timer(int timer, std::optional<std::chrono::steady_clock::time_point> at);

}  // namespace platform::single_instance
