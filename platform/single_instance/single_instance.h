// The single-instance guard: a second start hands its arguments to the first and exits.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/app/facility.h"

namespace platform::single_instance {

inline constexpr const char* kFacilityName = "single-instance";

struct Settings {
  // Called in the first instance, on the UI thread, with the second start's arguments (program
  // path first) and working directory.
  std::function<void(AppHandle app, const std::vector<std::string>& args, const std::string& cwd)>
      on_second_instance;
};

[[nodiscard]] Facility make_facility(Settings settings);

}  // namespace platform::single_instance
