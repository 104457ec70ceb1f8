// Facts about the running process, and starting a new one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/result.h"

namespace platform::gtk {

// The arguments this process was started with, the program path first (from /proc/self/cmdline).
[[nodiscard]] std::vector<std::string> read_command_line();

// The running executable (the target of /proc/self/exe); none when it cannot be resolved.
[[nodiscard]] std::optional<std::filesystem::path> resolve_executable_path();

// Starts `program` with `args` after argv[0], detached. It inherits the working directory, the
// environment and the three standard streams; every other descriptor is closed in the child.
[[nodiscard]] Result<void> spawn_detached(const std::filesystem::path& program,
                                          const std::vector<std::string>& args);

}  // namespace platform::gtk
