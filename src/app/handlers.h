// The handlers run_app installs. Until their behaviour is built they do the least that keeps
// the program usable: no command is handled, the window "main" opens on a blank page.
#pragma once

#include <string>
#include <vector>

#include "platform/app/app_handle.h"
#include "platform/app/invoke.h"
#include "platform/app/result.h"
#include "platform/app/window_event.h"

namespace korvana {

[[nodiscard]] bool dispatch_command(platform::AppHandle app, platform::Invoke& invoke);
[[nodiscard]] platform::Result<void> setup_app(platform::AppHandle app);
void on_window_event(platform::Window window, platform::WindowEvent& event);
void on_second_instance(platform::AppHandle app, const std::vector<std::string>& args,
                        const std::string& cwd);

}  // namespace korvana
