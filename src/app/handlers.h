// The handlers run_app installs.
#pragma once

#include <string>
#include <vector>

#include "platform/app/app_handle.h"
#include "platform/app/invoke.h"
#include "platform/app/result.h"
#include "platform/app/window_event.h"
#include "src/commands/dispatch_command.h"
#include "src/deep_link/handle_deep_link.h"
#include "src/setup/setup_app.h"

namespace korvana {

// Closing "main" while close-to-tray is on hides it instead.
void on_window_event(platform::Window window, platform::WindowEvent& event);

}  // namespace korvana
