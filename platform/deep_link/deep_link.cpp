#include "platform/deep_link/deep_link.h"

namespace platform::deep_link {

// Intake of links comes with the deep-link work.
Facility make_facility() { return inert_facility(kFacilityName); }

}  // namespace platform::deep_link
