// The second start's end of the hand-over: find the first instance's socket, send one frame and
// wait for its answer, each step bounded in time.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace platform::single_instance {

struct HandOverTiming {
  int search_attempts = 0;
  std::chrono::milliseconds search_pause{};  // also after the last failed attempt
  std::chrono::milliseconds answer_wait{};   // for sending and the answer together
};

// 40 attempts 25 ms apart, then at most 10 s for the answer.
inline constexpr HandOverTiming kHandOverTiming{
    .search_attempts = 40,
    .search_pause = std::chrono::milliseconds(25),
    .answer_wait = std::chrono::milliseconds(10'000),
};

enum class HandOverOutcome {
  Answered,          // the first instance handled it
  NoFirstInstance,   // nobody of this user listens there; nothing was sent
  NoAnswer,          // sending or the answer failed or took too long
};

[[nodiscard]] HandOverOutcome hand_over(const std::filesystem::path& socket_path,
                                        std::string_view frame,
                                        const HandOverTiming& timing = kHandOverTiming);

}  // namespace platform::single_instance
