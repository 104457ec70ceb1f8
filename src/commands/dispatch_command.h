// The one command dispatcher for page calls that passed the access check.
#pragma once

#include "platform/app/app_handle.h"
#include "platform/app/invoke.h"

namespace korvana {

// Runs "get_launch", "set_workspace" or "notify", which answer the call, and reports it
// handled. Any other name is left unanswered and reported not handled.
[[nodiscard]] bool dispatch_command(platform::AppHandle app, platform::Invoke& invoke);

}  // namespace korvana
