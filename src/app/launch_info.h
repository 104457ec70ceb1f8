// What the launcher page needs at start.
#pragma once

#include <optional>
#include <string>

#include "src/settings/types.h"

namespace korvana {

struct LaunchInfo {
  std::optional<Workspace> workspace;
  std::optional<std::string> start;    // a URL to open inside the workspace
  std::optional<std::string> prefill;  // an address for the setup screen

  friend bool operator==(const LaunchInfo&, const LaunchInfo&) = default;
};

}  // namespace korvana
