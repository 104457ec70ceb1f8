/*
 * Builds the application's two capabilities and the access table fixed when the program is built.
 * The static table is resolved from the launcher capability alone against permission_manifests().
 * The remote workspace capability is built for one origin on request and is not part of that
 * table. Its single remote URL pattern, built by every_path_of, covers every path on that origin.
 */
#include "manifest/capabilities.h"

#include <array>

#include "manifest/permissions.h"
#include "platform/acl/resolve.h"
#include "platform/acl/url_pattern.h"
#include "platform/url/url.h"

namespace korvana {

namespace {
constexpr std::string_view kMainWindow = "main";
constexpr std::string_view kEveryWindow = "*";
constexpr std::string_view kEveryPath = "/*";
// The origin followed by "/*", with the host escaped so that pattern syntax the URL Standard allows
// in a host name ("*", "+", "(") matches only itself instead of widening the grant.
std::string every_path_of(std::string_view origin) {
  const auto url = platform::url::Url::parse(origin);
  if (!url || !url->has_host()) {
    return std::string(origin) + std::string(kEveryPath);
  }
  std::string pattern = url->scheme() + "://" + platform::acl::escape_pattern_string(url->hostname());
  // A port is written only when port_number() yields one. The scheme and escaped host are kept as
  // they were parsed.
  if (const auto port = url->port_number()) {
    pattern += ":" + std::to_string(*port);
  }
  return pattern + std::string(kEveryPath);
}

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
      .remote_urls = std::vector<std::string>{every_path_of(origin)},
      .local = false,
      .windows = {std::string(kEveryWindow)},
      .webviews = {},
      .permissions = {"allow-notify"},
      .platforms = std::nullopt,
  };
}

std::expected<platform::acl::AccessTable, std::string> static_access_table() {
  // The array holds only the launcher capability. Any resolve error is passed back to the caller
  // unchanged.
  const std::array capabilities{local_launcher_capability()};
  return platform::acl::resolve_capabilities(permission_manifests(), capabilities);
}

}  // namespace korvana
