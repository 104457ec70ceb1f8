// The window-state store: saves windows' geometry and state at exit, restores it at creation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/facility.h"

namespace platform::window_state {

inline constexpr const char* kFacilityName = "window-state";

enum class StateFlag : std::uint32_t {
  Size = 1U << 0U,
  Position = 1U << 1U,
  Maximized = 1U << 2U,
  Visible = 1U << 3U,
  Decorations = 1U << 4U,
  Fullscreen = 1U << 5U,
};
using StateFlags = std::uint32_t;
inline constexpr StateFlags kAllStates = 0b111111U;

struct Settings {
  std::string filename;  // inside the configuration folder
  StateFlags states = kAllStates;
  std::function<bool(std::string_view label)> filter;  // which windows are tracked
  std::vector<std::string> denylist;
  std::vector<std::string> skip_initial_state;
};

[[nodiscard]] Facility make_facility(Settings settings);

}  // namespace platform::window_state
