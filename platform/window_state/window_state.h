// The window-state store: saves windows' geometry and state at exit, restores it at creation.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/facility.h"
#include "platform/window_state/state_flags.h"

namespace platform::window_state {

inline constexpr const char* kFacilityName = "window-state";

struct Settings {
  std::string filename;  // inside the configuration folder
  StateFlags states = kAllStates;  // followed while windows move, change size and ask to close
  std::function<bool(std::string_view label)> filter;  // which windows take part
  std::vector<std::string> denylist;            // labels that never take part
  std::vector<std::string> skip_initial_state;  // labels followed but not restored at creation
};

// Reads the file while the shell is built; restores each window that takes part when it is
// created and follows it; writes the whole table at the exit event. Nothing is reported.
[[nodiscard]] Facility make_facility(Settings settings);

}  // namespace platform::window_state
