#include "platform/deep_link/deep_link.h"

namespace platform::deep_link {

Facility make_facility() {
  return Facility{
      .name = kFacilityName,
      // Intake of links comes with the deep-link work.
      .initialize = [](AppHandle, const nlohmann::json&) -> Result<void> { return {}; },
      .on_event = {},
      .on_exit = {},
      .release = {},
  };
}

}  // namespace platform::deep_link
