// The user's application-data folders, from the system's known folders.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/app/result.h"

namespace platform::windows::paths {

// The configuration folder (settings and window state): the roaming application-data known
// folder (FOLDERID_RoamingAppData) joined with the identifier as one component.
[[nodiscard]] Result<std::filesystem::path> config_dir(std::string_view identifier);

// The web views' data folder: the local application-data known folder (FOLDERID_LocalAppData)
// joined with the identifier.
[[nodiscard]] Result<std::filesystem::path> web_view_data_dir(std::string_view identifier);

}  // namespace platform::windows::paths
