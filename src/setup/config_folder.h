// Where the settings file lives, as the platform reports it.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/app/app_handle.h"

namespace korvana {

// The configuration folder, or none when it cannot be resolved (reading and writing the
// settings then quietly fall back to the defaults).
[[nodiscard]] std::optional<std::filesystem::path> config_folder(const platform::AppHandle& app);

}  // namespace korvana
