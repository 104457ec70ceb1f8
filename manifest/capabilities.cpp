#include "manifest/capabilities.h"

#include <array>

#include "manifest/permissions.h"
#include "platform/acl/resolve.h"

namespace korvana {

namespace {
constexpr std::string_view kMainWindow = "main";
constexpr std::string_view kEveryWindow = "*";
constexpr std::string_view kEveryPath = "/*";
}  // namespace

platform::acl::Capability local_launcher_capability() {
  return platform::acl::Capability{
      .identifier = std::string(kLocalLauncherCapability),
      .description = "The launcher page in the main window reads the launch record and saves the workspace.",
      .remote_urls = std::nullopt,
      .local = true,
      .windows = {std::string(kMainWindow)},
      .webviews = {},
      .permissions = {"allow-get-launch", "allow-set-workspace"},
      .platforms = std::nullopt,
  };
}

platform::acl::RuntimeCapability remote_workspace_capability(std::string_view origin) {
  return platform::acl::RuntimeCapability{
      .identifier = std::string(kRemoteWorkspaceCapability),
      .description = "",
      .remote_urls = std::vector<std::string>{std::string(origin) + std::string(kEveryPath)},
      .local = false,
      .windows = {std::string(kEveryWindow)},
      .webviews = {},
      .permissions = {"allow-notify"},
      .platforms = std::nullopt,
  };
}

std::expected<platform::acl::AccessTable, std::string> static_access_table() {
  const std::array capabilities{local_launcher_capability()};
  return platform::acl::resolve_capabilities(permission_manifests(), capabilities);
}

}  // namespace korvana
