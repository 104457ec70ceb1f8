#include "platform/window_state/window_state.h"

#include <memory>

namespace platform::window_state {

Facility make_facility(Settings settings) {
  auto shared = std::make_shared<Settings>(std::move(settings));
  return Facility{
      .name = kFacilityName,
      // Reading, restoring and saving the file come with the window-state work.
      .initialize = [shared](AppHandle, const nlohmann::json&) -> Result<void> { return {}; },
      .on_event = {},
      .on_exit = {},
      .release = {},
  };
}

}  // namespace platform::window_state
