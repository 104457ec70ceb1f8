// Codes with which the event loop stops.
#pragma once

#include <cstdint>
#include <limits>

namespace platform {

// The loop stops with this code when a restart was requested; the process itself then exits with 0.
inline constexpr int kRestartExitCode = std::numeric_limits<std::int32_t>::max();

// The code used when an exit request carried none (the last window closed).
inline constexpr int kDefaultExitCode = 0;

}  // namespace platform
