// What a page load in "main" changes: whether it shows the workspace, and a way out of a
// workspace page that cannot load.
#pragma once

#include <chrono>
#include <string_view>

#include "platform/app/app_handle.h"
#include "platform/app/window.h"
#include "platform/app/window_builder.h"

namespace korvana {

// How long a page in "main" may take to begin showing before it counts as failed.
inline constexpr std::chrono::seconds kMainLoadTimeLimit{30};

// The launcher's query key that shows its offline screen, with Retry and Change workspace.
inline constexpr std::string_view kOfflineQuery = "offline";

// In "main" only (popups change nothing): a load start sets AppState.main_on_workspace to
// whether the page is on the active workspace origin (false without a workspace); a failed load
// of a workspace page (is_workspace_url) sends the window to the launcher's offline screen. Either
// ends AppState.launcher_reload_pending. Finished loads change nothing, and URLs that do not
// parse nothing else.
void on_page_load(const platform::AppHandle& app, const platform::Window& window, bool is_main,
                  const platform::PageLoad& load);

}  // namespace korvana
