#include "platform/autostart/autostart.h"

#include <memory>

namespace platform::autostart {

Facility make_facility(Settings settings) {
  auto shared = std::make_shared<Settings>(std::move(settings));
  return Facility{
      .name = kFacilityName,
      // The autostart entry comes with the login-start work.
      .initialize = [shared](AppHandle, const nlohmann::json&) -> Result<void> { return {}; },
      .on_event = {},
      .on_exit = {},
      .release = {},
  };
}

}  // namespace platform::autostart
