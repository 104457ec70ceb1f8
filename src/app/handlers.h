// The handlers run_app installs. Second starts do nothing until their behaviour is built.
#pragma once

#include <string>
#include <vector>

#include "platform/app/app_handle.h"
#include "platform/app/invoke.h"
#include "platform/app/result.h"
#include "platform/app/window_event.h"
#include "src/commands/dispatch_command.h"
#include "src/setup/setup_app.h"

namespace korvana {

// Closing "main" while close-to-tray is on hides it instead.
void on_window_event(platform::Window window, platform::WindowEvent& event);
void on_second_instance(platform::AppHandle app, const std::vector<std::string>& args,
                        const std::string& cwd);

}  // namespace korvana
