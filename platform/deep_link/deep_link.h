// Deep-link intake: links of the configured schemes given at start or handed over later.
#pragma once

#include "platform/app/facility.h"

namespace platform::deep_link {

inline constexpr const char* kFacilityName = "deep-link";

// Reads its schemes from the context's "deep-link" configuration ({"desktop": {"schemes": [...]}}).
[[nodiscard]] Facility make_facility();

}  // namespace platform::deep_link
