#include "platform/autostart/autostart.h"

#include <utility>

namespace platform::autostart {

// The autostart entry comes with the login-start work.
Facility make_facility(Settings settings) {
  return inert_facility(kFacilityName, std::move(settings));
}

}  // namespace platform::autostart
