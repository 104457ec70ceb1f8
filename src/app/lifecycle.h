// Labels, exit and restart as the system uses them.
#pragma once

#include <string_view>

#include "platform/app/app_handle.h"

namespace korvana {

// The shell's own copy of the product name: every window's first title.
inline constexpr std::string_view kProductName = "Korvana Workspace";
inline constexpr std::string_view kMainLabel = "main";

// True exactly for "main", byte for byte.
[[nodiscard]] bool is_main_label(std::string_view label);

// Asks the event loop to stop with `code`; the process then exits with it after the exit event.
void exit_app(const platform::AppHandle& app, int code);

// Asks for a restart and returns at once, so the caller can finish (answer its page) first.
void restart_app(const platform::AppHandle& app);

}  // namespace korvana
