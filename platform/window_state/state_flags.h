// The kinds of window state the store keeps, one bit each.
#pragma once

#include <cstdint>

namespace platform::window_state {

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

[[nodiscard]] constexpr bool has(StateFlags flags, StateFlag kind) {
  return (flags & static_cast<StateFlags>(kind)) != 0;
}

}  // namespace platform::window_state
