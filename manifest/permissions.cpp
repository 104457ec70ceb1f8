/*
 * Builds the permission manifests that capabilities are resolved against. Each command gets an
 * "allow-" and a "deny-" permission. Their identifiers use the command name with underscores
 * turned to hyphens, while the command lists keep the name as written. Permissions are sorted by
 * identifier after every addition, the order the Manifest type expects. The table maps the
 * application's own key and five facility keys to their manifests.
 */
#include "manifest/permissions.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace korvana {

namespace {

using platform::acl::Manifest;
using platform::acl::ManifestTable;
using platform::acl::Permission;
using platform::acl::PermissionScope;

// "get_launch" -> "get-launch"
std::string kebab(std::string_view command) {
  std::string out(command);
  std::ranges::replace(out, '_', '-');
  return out;
}

Permission allow(std::string_view command) {
  // For example, allow("open_url") gives the identifier "allow-open-url" with allowed_commands
  // {"open_url"} and no scope.
  return Permission{.identifier = "allow-" + kebab(command), .allowed_commands = {std::string(command)}};
}

Permission deny(std::string_view command) {
  return Permission{.identifier = "deny-" + kebab(command), .denied_commands = {std::string(command)}};
}

// An allow- and a deny- permission per command, ordered by identifier.
Manifest allow_deny_manifest(std::initializer_list<std::string_view> commands) {
  Manifest manifest;
  for (const std::string_view command : commands) {
    manifest.permissions.push_back(allow(command));
    manifest.permissions.push_back(deny(command));
  }
  // For {"get_launch", "notify", "set_workspace"} the order is: allow-get-launch, allow-notify,
  // allow-set-workspace, deny-get-launch, deny-notify, deny-set-workspace.
  std::ranges::sort(manifest.permissions, {}, &Permission::identifier);
  return manifest;
}

// The opener may open these URLs with the system's default handler when a page is granted it.
Manifest opener_manifest() {
  Manifest manifest = allow_deny_manifest({"open_url"});
  // This permission lists no commands, so resolving it adds no entries. It only carries the four
  // URL patterns as allowed scope values.
  manifest.permissions.push_back(Permission{
      .identifier = "allow-default-urls",
      .scope = PermissionScope{.allow = std::vector<nlohmann::json>{{{"url", "mailto:*"}},
                                                                    {{"url", "tel:*"}},
                                                                    {{"url", "http://*"}},
                                                                    {{"url", "https://*"}}},
                               .deny = std::nullopt}});
  // Sorting again is needed because "allow-default-urls" was appended last but sorts before
  // "allow-open-url" ("d" before "o").
  std::ranges::sort(manifest.permissions, {}, &Permission::identifier);
  return manifest;
}

}  // namespace

Manifest app_permission_manifest() { return allow_deny_manifest({"get_launch", "notify", "set_workspace"}); }

ManifestTable permission_manifests() {
  ManifestTable table;
  // emplace does not replace an existing key, so each key must appear only once. Every key here is
  // distinct.
  table.emplace(platform::acl::kAppManifestKey, app_permission_manifest());
  table.emplace("autostart", allow_deny_manifest({"enable", "disable", "is_enabled"}));
  table.emplace("core", allow_deny_manifest({"emit", "listen", "unlisten"}));
  table.emplace("deep-link", allow_deny_manifest({"get_current", "register", "unregister", "is_registered"}));
  table.emplace("opener", opener_manifest());
  table.emplace("window-state", allow_deny_manifest({"save_state", "restore_window", "file_name"}));
  return table;
}

}  // namespace korvana
