// Login start through XDG autostart entries.
#pragma once

#include <string>
#include <vector>

#include "platform/app/facility.h"

namespace platform::autostart {

inline constexpr const char* kFacilityName = "autostart";

struct Settings {
  std::vector<std::string> args;  // given to the program when it starts at login
};

[[nodiscard]] Facility make_facility(Settings settings);

}  // namespace platform::autostart
