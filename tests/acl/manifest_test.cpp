/*
 * Checks the korvana manifest data: the app manifest of six plain allow/deny permissions, the
 * manifest table's order and allow/deny pairing, the static table that admits launcher commands
 * locally in "main", and the remote workspace capability. The last test parses the capability's
 * URL pattern for hosts that contain pattern syntax and checks that it matches exactly that
 * origin.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manifest/capabilities.h"
#include "manifest/permissions.h"
#include "platform/acl/url_pattern.h"
#include "platform/url/url.h"

namespace {

using namespace platform::acl;

TEST(AppManifest, HoldsSixPermissionsInIdentifierOrder) {
  struct Expected {
    const char* identifier;
    std::vector<std::string> allowed;
    std::vector<std::string> denied;
  };
  // Identifier order puts every allow- permission before every deny- permission, and each lists
  // exactly one command.
  const std::vector<Expected> expected{
      {"allow-get-launch", {"get_launch"}, {}},       {"allow-notify", {"notify"}, {}},
      {"allow-set-workspace", {"set_workspace"}, {}}, {"deny-get-launch", {}, {"get_launch"}},
      {"deny-notify", {}, {"notify"}},                {"deny-set-workspace", {}, {"set_workspace"}},
  };
  const Manifest manifest = korvana::app_permission_manifest();
  EXPECT_FALSE(manifest.default_set.has_value());
  EXPECT_TRUE(manifest.permission_sets.empty());
  EXPECT_FALSE(manifest.scope_schema.has_value());
  ASSERT_EQ(manifest.permissions.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Permission& p = manifest.permissions[i];
    EXPECT_EQ(p.identifier, expected[i].identifier);
    EXPECT_EQ(p.allowed_commands, expected[i].allowed) << p.identifier;
    EXPECT_EQ(p.denied_commands, expected[i].denied) << p.identifier;
    // None of a permission's optional fields is set in the app manifest.
    EXPECT_FALSE(p.description || p.scope || p.platforms || p.version) << p.identifier;
  }
}

TEST(ManifestTable, AppManifestComesFirstAndEveryFacilityPairsItsCommands) {
  const ManifestTable table = korvana::permission_manifests();
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.begin()->first, "__app__");
  EXPECT_EQ(table.at("__app__"), korvana::app_permission_manifest());
  for (const char* key : {"autostart", "core", "deep-link", "opener", "window-state"}) {
    ASSERT_EQ(table.count(key), 1u) << key;
  }
  bool opener_has_scope = false;
  for (const auto& [key, manifest] : table) {
    for (const Permission& p : manifest.permissions) {
      // At least one opener permission has to carry a scope with an allow list.
      opener_has_scope = opener_has_scope || (key == "opener" && p.scope && p.scope->allow);
      for (const std::string& command : p.allowed_commands) {
        // Each allow- permission has its deny- partner.
        const bool paired = std::ranges::any_of(manifest.permissions, [&](const Permission& q) {
          return q.denied_commands == std::vector<std::string>{command};
        });
        EXPECT_TRUE(paired) << key << ":" << p.identifier;
      }
    }
    // Within each manifest, permissions are in identifier order.
    EXPECT_TRUE(std::ranges::is_sorted(manifest.permissions, {}, &Permission::identifier)) << key;
  }
  EXPECT_TRUE(opener_has_scope);
}

TEST(StaticAccessTable, AdmitsTheLauncherCommandsLocallyInMainOnly) {
  const auto table = korvana::static_access_table();
  ASSERT_TRUE(table.has_value()) << table.error();
  EXPECT_TRUE(table->denied.empty());
  // Exactly two commands, each with one local entry limited to window "main", with no web view
  // list and no scope.
  ASSERT_EQ(table->allowed.size(), 2u);
  for (const char* command : {"get_launch", "set_workspace"}) {
    ASSERT_EQ(table->allowed.count(command), 1u) << command;
    const auto& entries = table->allowed.at(command);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<LocalContext>(entries[0].context));
    ASSERT_EQ(entries[0].windows.size(), 1u);
    EXPECT_EQ(entries[0].windows[0].text(), "main");
    EXPECT_TRUE(entries[0].webviews.empty());
    EXPECT_FALSE(entries[0].scope.has_value());
  }
}

TEST(RemoteWorkspaceCapability, GrantsNotifyToTheOriginInEveryWindow) {
  const RuntimeCapability capability = korvana::remote_workspace_capability("https://192.0.2.7:8443");
  EXPECT_EQ(capability.identifier, "remote-workspace");
  EXPECT_EQ(capability.description, "");
  EXPECT_EQ(capability.remote_urls, std::vector<std::string>{"https://192.0.2.7:8443/*"});
  EXPECT_FALSE(capability.local);
  EXPECT_EQ(capability.windows, std::vector<std::string>{"*"});
  EXPECT_TRUE(capability.webviews.empty());
  EXPECT_EQ(capability.permissions, std::vector<std::string>{"allow-notify"});
  EXPECT_FALSE(capability.platforms.has_value());
}

// The URL Standard allows pattern syntax in host names; a workspace on such a host must get a grant
// for exactly its own origin, never a wider one and never a refused one.
TEST(RemoteWorkspaceCapability, HostWithPatternSyntaxGrantsExactlyItsOrigin) {
  struct Case {
    const char* origin;
    const char* admitted;
    const char* refused;
  };
  // Each refused URL is what the pattern would also match if the host's *, +, or parentheses acted
  // as pattern syntax. For IPv6, ::2 must not match ::1.
  const Case cases[] = {
      {"https://a*b.example", "https://a*b.example/app", "https://aXXb.example/app"},
      {"https://a+b.example:8443", "https://a+b.example:8443/", "https://aab.example:8443/"},
      {"https://x(y).example", "https://x(y).example/", "https://xy.example/"},
      {"http://[::1]:8080", "http://[::1]:8080/x", "http://[::2]:8080/x"},
  };
  for (const Case& c : cases) {
    const RuntimeCapability capability = korvana::remote_workspace_capability(c.origin);
    // remote_urls is optional, so it is dereferenced; a single pattern is expected.
    ASSERT_EQ(capability.remote_urls->size(), 1u) << c.origin;
    const auto pattern = platform::acl::UrlPattern::parse(capability.remote_urls->front());
    ASSERT_TRUE(pattern.has_value()) << c.origin << ": " << pattern.error();
    EXPECT_TRUE(pattern->matches(*platform::url::Url::parse(c.admitted))) << c.origin;
    EXPECT_FALSE(pattern->matches(*platform::url::Url::parse(c.refused))) << c.origin;
  }
}

}  // namespace
