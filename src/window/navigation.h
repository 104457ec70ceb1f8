// The navigation rule of every workspace window.
#pragma once

#include <string>

#include "platform/app/app_handle.h"

namespace korvana {

// A top-level navigation to `url` proceeds (true) when the URL is in-app; otherwise it is handed
// to open_externally and cancelled (false). A URL that does not parse proceeds unasked.
[[nodiscard]] bool on_navigation(const platform::AppHandle& app, const std::string& url);

}  // namespace korvana
