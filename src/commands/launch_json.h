// The launch record as the launcher page receives it.
#pragma once

#include <nlohmann/json.hpp>

#include "src/app/launch_info.h"

namespace korvana {

// {"workspace":…,"start":…,"prefill":…} in this key order, the workspace as
// {"origin":…,"authHost":…,"officeHost":…}; every absent value is null.
[[nodiscard]] nlohmann::ordered_json launch_json(const LaunchInfo& launch);

}  // namespace korvana
