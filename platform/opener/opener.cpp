#include "platform/opener/opener.h"

namespace platform::opener {

Facility make_facility() {
  return Facility{
      .name = kFacilityName,
      // Opening URLs comes with the navigation-rule work.
      .initialize = [](AppHandle, const nlohmann::json&) -> Result<void> { return {}; },
      .on_event = {},
      .on_exit = {},
      .release = {},
  };
}

}  // namespace platform::opener
