// "get_launch": the launch record for the launcher page, handed out once.
#pragma once

#include "platform/app/app_handle.h"
#include "src/app/launch_info.h"

namespace korvana {

// Takes the whole launch record out of AppState (leaving it empty) and puts the settings'
// workspace in place of its own. While a deep link's return to the launcher page has not
// committed, the record stays for that page and the answer holds the workspace alone.
[[nodiscard]] LaunchInfo take_launch(const platform::AppHandle& app);

}  // namespace korvana
