// The external opener: hands a URL to the desktop's default handler.
#pragma once

#include <string>

#include "platform/app/app_handle.h"
#include "platform/app/facility.h"
#include "platform/app/result.h"

namespace platform::opener {

inline constexpr const char* kFacilityName = "opener";

[[nodiscard]] Facility make_facility();

// Opens `url` with the desktop's default handler for its scheme (no program named), through the
// runtime, so a test runtime records it instead. The URL is passed as one argument, never through
// a shell.
[[nodiscard]] Result<void> open_with_system(const AppHandle& app, const std::string& url);

}  // namespace platform::opener
