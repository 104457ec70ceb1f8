// The titles of a web view's pages as the pages set them: what the engine reports, without the
// blank it reports when each new page commits (see PageTitle).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace platform::gtk {

// Calls `on_title` with each new title of `view`'s pages for as long as the view lives.
void watch_titles(WebKitWebView* view, std::function<void(const std::string& title)> on_title);

}  // namespace platform::gtk
