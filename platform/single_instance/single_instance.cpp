#include "platform/single_instance/single_instance.h"

#include <utility>

namespace platform::single_instance {

// The lock and the hand-over socket come with the hand-over work.
Facility make_facility(Settings settings) {
  return inert_facility(kFacilityName, std::move(settings));
}

}  // namespace platform::single_instance
