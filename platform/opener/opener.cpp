#include "platform/opener/opener.h"

#include "platform/app/app_core.h"

namespace platform::opener {

// The facility keeps nothing: opening goes through the runtime, which owns the desktop.
Facility make_facility() { return inert_facility(kFacilityName); }

Result<void> open_with_system(const AppHandle& app, const std::string& url) {
  return app.core()->runtime().open_with_system(url);
}

}  // namespace platform::opener
