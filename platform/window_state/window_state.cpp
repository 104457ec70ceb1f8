#include "platform/window_state/window_state.h"

#include <utility>

namespace platform::window_state {

// Reading, restoring and saving the file come with the window-state work.
Facility make_facility(Settings settings) {
  return inert_facility(kFacilityName, std::move(settings));
}

}  // namespace platform::window_state
