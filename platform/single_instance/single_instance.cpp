#include "platform/single_instance/single_instance.h"

#include <memory>

namespace platform::single_instance {

Facility make_facility(Settings settings) {
  auto shared = std::make_shared<Settings>(std::move(settings));
  return Facility{
      .name = kFacilityName,
      // The lock and the hand-over socket come with the hand-over work.
      .initialize = [shared](AppHandle, const nlohmann::json&) -> Result<void> { return {}; },
      .on_event = {},
      .on_exit = {},
      .release = {},
  };
}

}  // namespace platform::single_instance
