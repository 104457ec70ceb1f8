// The capabilities that grant the application's commands to its pages.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "manifest/app_config.h"
#include "platform/acl/access_table.h"
#include "platform/acl/capability.h"

namespace korvana {

inline constexpr std::string_view kLocalLauncherCapability = config::kLauncherCapability;
inline constexpr std::string_view kRemoteWorkspaceCapability = "remote-workspace";

// The launcher page (local asset origin) in the window "main" may read the launch record and
// save a workspace.
[[nodiscard]] platform::acl::Capability local_launcher_capability();

// Pages on the workspace `origin` (a serialised origin), in any window, may send notifications.
[[nodiscard]] platform::acl::RuntimeCapability remote_workspace_capability(std::string_view origin);

// The access table resolved from the static capability against permission_manifests(). An error
// here is an impossible state for the program's constant tables.
[[nodiscard]] std::expected<platform::acl::AccessTable, std::string> static_access_table();

}  // namespace korvana
