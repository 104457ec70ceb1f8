// The setup hook: turns the freshly built application into the running shell.
#pragma once

#include <optional>
#include <string_view>

#include "platform/app/app_handle.h"
#include "platform/app/result.h"
#include "src/settings/types.h"

namespace korvana {

// The launcher page, served on the local asset origin.
inline constexpr std::string_view kLauncherPage = "index.html";

// The saved workspace after validation and normalisation; none when it fails.
[[nodiscard]] std::optional<Workspace> revalidate_workspace(const std::optional<Workspace>& saved);

// Loads the settings, re-validates the workspace, grants its origin the notification command,
// fills AppState, takes in the deep links of the start and listens for later ones, opens "main"
// on the launcher page, hides it for "--minimized" (iconifies it while no tray host shows the
// icon) and builds the tray. An error (capability, window or tray) ends the process.
[[nodiscard]] platform::Result<void> setup_app(platform::AppHandle app);

}  // namespace korvana
