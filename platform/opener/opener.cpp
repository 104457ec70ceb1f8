#include "platform/opener/opener.h"

namespace platform::opener {

// Opening URLs comes with the navigation-rule work.
Facility make_facility() { return inert_facility(kFacilityName); }

}  // namespace platform::opener
