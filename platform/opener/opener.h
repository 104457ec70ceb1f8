// The external opener: hands a URL to the desktop's default handler.
#pragma once

#include "platform/app/facility.h"

namespace platform::opener {

inline constexpr const char* kFacilityName = "opener";

[[nodiscard]] Facility make_facility();

}  // namespace platform::opener
