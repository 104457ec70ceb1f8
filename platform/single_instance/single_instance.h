// The single-instance guard: a second start hands its arguments to the first and exits.
//
// The first copy holds the lock file "<identifier>-sim" (flock) in the user's runtime folder and
// listens on the unix socket "<identifier>-sic" beside it, serviced on the UI thread. A runtime
// folder that is not the user's own and closed to others gives way to the cache home; whatever
// else stands at the two paths is replaced. A start
// that finds the lock held elsewhere sends its working directory and arguments there (the
// hand-over payload, kind 1543, in one frame), waits for the answer and ends with exit code 0,
// before the runtime connects to the display or starts the web engine.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/facility.h"

namespace platform::single_instance {

inline constexpr const char* kFacilityName = "single-instance";
inline constexpr std::string_view kLockSuffix = "-sim";
inline constexpr std::string_view kSocketSuffix = "-sic";

struct Settings {
  // Called in the first instance, on the UI thread, with the second start's arguments (program
  // path first) and working directory, before the second start gets its answer.
  std::function<void(AppHandle app, const std::vector<std::string>& args, const std::string& cwd)>
      on_second_instance;
};

[[nodiscard]] Facility make_facility(Settings settings);

}  // namespace platform::single_instance
