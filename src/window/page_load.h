// Tracking whether "main" shows a page of the workspace origin.
#pragma once

#include "platform/app/app_handle.h"
#include "platform/app/window_builder.h"

namespace korvana {

// On a load start in "main", sets AppState.main_on_workspace to whether the page is on the
// active workspace origin (false without a workspace). Finished loads, popups and URLs that do
// not parse leave the flag as it was.
void on_page_load(const platform::AppHandle& app, bool is_main, const platform::PageLoad& load);

}  // namespace korvana
