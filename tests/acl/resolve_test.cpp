/*
 * Tests how permission identifiers are parsed and how capabilities resolve into an access table
 * keyed by command. parse_permission_identifier splits an optional manifest prefix from a
 * permission name. resolve_capability looks up each permission in a ManifestTable and, for every
 * command the permission allows or denies, adds one AccessEntry per context: the local context
 * first, then each remote URL pattern. Every entry carries the capability's window and web-view
 * patterns. resolve_capabilities appends capabilities in order and fails as a whole if any one of
 * them fails.
 */
#include "platform/acl/resolve.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace platform::acl;

struct IdentifierCase {
  const char* text;
  bool valid;
  const char* manifest;
  const char* permission;
};

// A name with no prefix belongs to the "__app__" manifest, and so does an explicit "__app__:"
// prefix. The accepted names are lowercase words joined by single hyphens. An empty part, a second
// colon, a space, an underscore, a capital letter, or a leading or trailing hyphen is refused.
TEST(PermissionIdentifier, SplitsPrefixAndName) {
  for (const IdentifierCase& c : {
           IdentifierCase{"allow-notify", true, "__app__", "allow-notify"},
           IdentifierCase{"autostart:allow-enable", true, "autostart", "allow-enable"},
           IdentifierCase{"deep-link:deny-register", true, "deep-link", "deny-register"},
           IdentifierCase{"__app__:allow-notify", true, "__app__", "allow-notify"},
           IdentifierCase{"", false, "", ""},
           IdentifierCase{"Allow-notify", false, "", ""},
           IdentifierCase{"allow_notify", false, "", ""},
           IdentifierCase{"-allow", false, "", ""},
           IdentifierCase{"allow-", false, "", ""},
           IdentifierCase{":allow-x", false, "", ""},
           IdentifierCase{"opener:", false, "", ""},
           IdentifierCase{"a:b:c", false, "", ""},
           IdentifierCase{"allow notify", false, "", ""},
       }) {
    // A refused identifier gives no value at all, so its manifest and permission fields are never
    // checked.
    const auto ref = parse_permission_identifier(c.text);
    ASSERT_EQ(ref.has_value(), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(ref->manifest, c.manifest) << c.text;
      EXPECT_EQ(ref->permission, c.permission) << c.text;
    }
  }
}

// Two small manifests: the application's and one facility's with a scoped permission.
class ResolveFixture : public testing::Test {
 protected:
  // Manifest "__app__" holds two plain allows, two permissions limited to one platform each, and a
  // deny for "a". Manifest "fac" holds one permission whose scope allow list is ["x"].
  ResolveFixture() {
    manifests.emplace("__app__", Manifest{.permissions = {
                                              {.identifier = "allow-a", .allowed_commands = {"a"}},
                                              {.identifier = "allow-b", .allowed_commands = {"b"}},
                                              {.identifier = "allow-linux-only",
                                               .allowed_commands = {"l"},
                                               .platforms = std::vector<std::string>{"linux"}},
                                              {.identifier = "allow-windows-only",
                                               .allowed_commands = {"w"},
                                               .platforms = std::vector<std::string>{"windows"}},
                                              {.identifier = "deny-a", .denied_commands = {"a"}},
                                          }});
    manifests.emplace("fac", Manifest{.permissions = {{.identifier = "allow-go",
                                                       .allowed_commands = {"go"},
                                                       .scope = PermissionScope{.allow = std::vector<nlohmann::json>{
                                                                                    "x"}}}}});
  }

  // Builds capability "cap", which covers the local context plus two remote URL patterns, one
  // window pattern and one web-view pattern, and grants the given permission identifiers.
  static Capability capability(std::vector<std::string> permissions) {
    return Capability{.identifier = "cap",
                      .remote_urls = std::vector<std::string>{"https://a.example/*", "https://b.example/*"},
                      .local = true,
                      .windows = {"main"},
                      .webviews = {"view"},
                      .permissions = std::move(permissions)};
  }

  ManifestTable manifests;
};

TEST_F(ResolveFixture, OneEntryPerContextWithTheCapabilityLabels) {
  // Local plus two remote URLs makes three contexts. allow-a therefore yields three entries for
  // "a", and deny-a another three in the separate denied map; an allow and a deny for the same
  // command are both kept.
  const auto table = resolve_capability(manifests, capability({"allow-a", "deny-a"}));
  ASSERT_TRUE(table.has_value()) << table.error();
  ASSERT_EQ(table->allowed.count("a"), 1u);
  const auto& entries = table->allowed.at("a");
  ASSERT_EQ(entries.size(), 3u);
  // Entries follow the capability's order: local first, then the remote URLs as listed.
  EXPECT_TRUE(std::holds_alternative<LocalContext>(entries[0].context));
  EXPECT_EQ(std::get<RemoteContext>(entries[1].context).url.text(), "https://a.example/*");
  EXPECT_EQ(std::get<RemoteContext>(entries[2].context).url.text(), "https://b.example/*");
  for (const AccessEntry& entry : entries) {
    ASSERT_EQ(entry.windows.size(), 1u);
    EXPECT_EQ(entry.windows[0].text(), "main");
    ASSERT_EQ(entry.webviews.size(), 1u);
    EXPECT_EQ(entry.webviews[0].text(), "view");
    // Permissions from the app manifest define no scope, so their entries carry none.
    EXPECT_FALSE(entry.scope.has_value());
  }
  ASSERT_EQ(table->denied.count("a"), 1u);
  EXPECT_EQ(table->denied.at("a").size(), 3u);
  EXPECT_EQ(table->allowed.count("b"), 0u);
}

TEST_F(ResolveFixture, FacilityCommandsCarryTheirPrefixAndScope) {
  const auto table = resolve_capability(manifests, capability({"fac:allow-go"}));
  ASSERT_TRUE(table.has_value()) << table.error();
  // Commands from a manifest other than "__app__" are keyed "plugin:<manifest>|<command>". So "go"
  // from "fac" becomes "plugin:fac|go", and the bare "go" is absent.
  ASSERT_EQ(table->allowed.count("plugin:fac|go"), 1u);
  EXPECT_EQ(table->allowed.count("go"), 0u);
  const auto& entry = table->allowed.at("plugin:fac|go").front();
  ASSERT_TRUE(entry.scope.has_value());
  // The scope records the full prefixed identifier of the permission it came from.
  EXPECT_EQ(entry.scope->permission, "fac:allow-go");
}

TEST_F(ResolveFixture, PlatformListsLimitWhatApplies) {
  const auto table = resolve_capability(manifests, capability({"allow-linux-only", "allow-windows-only"}));
  ASSERT_TRUE(table.has_value()) << table.error();
  // These expectations assume the tests run on Linux: the linux-only permission applies and the
  // windows-only one is skipped.
  EXPECT_EQ(table->allowed.count("l"), 1u);
  EXPECT_EQ(table->allowed.count("w"), 0u);

  // A capability whose own platform list leaves out the running platform still resolves
  // successfully, but it adds nothing.
  Capability elsewhere = capability({"allow-a"});
  elsewhere.platforms = std::vector<std::string>{"macos", "windows"};
  const auto none = resolve_capability(manifests, elsewhere);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->allowed.empty());
}

TEST_F(ResolveFixture, UnresolvableCapabilitiesFail) {
  struct Case {
    const char* why;
    Capability capability;
  };
  // Each bad pattern is refused by its parser: a ":id" path parameter in a URL, an unclosed "[" in
  // a window pattern, and a lone backslash in a web-view pattern.
  Capability bad_url = capability({"allow-a"});
  bad_url.remote_urls = std::vector<std::string>{"https://a.example/:id"};
  Capability bad_window = capability({"allow-a"});
  bad_window.windows = {"w[1"};
  Capability bad_webview = capability({"allow-a"});
  bad_webview.webviews = {"\\"};
  for (const Case& c : {Case{"unknown permission", capability({"allow-zzz"})},
                        Case{"unknown manifest", capability({"nope:allow-a"})},
                        Case{"permission of another manifest", capability({"fac:allow-a"})},
                        Case{"unparsable identifier", capability({"Allow-A"})},
                        Case{"bad URL pattern", bad_url}, Case{"bad window pattern", bad_window},
                        Case{"bad web-view pattern", bad_webview}}) {
    // A prefixed permission is looked up only in the manifest it names, so "fac:allow-a" fails
    // even though "__app__" has allow-a.
    EXPECT_FALSE(resolve_capability(manifests, c.capability).has_value()) << c.why;
  }
}

TEST_F(ResolveFixture, MergingAppendsInOrderAndKeepsEarlierEntries) {
  // first keeps only the local context and second only one remote URL. So "a" ends with exactly
  // one entry from each, in capability order, and "b" with second's single entry.
  Capability first = capability({"allow-a"});
  first.remote_urls.reset();
  Capability second = capability({"allow-a", "allow-b"});
  second.local = false;
  second.remote_urls = std::vector<std::string>{"https://c.example/*"};
  const std::array both{first, second};
  const auto table = resolve_capabilities(manifests, both);
  ASSERT_TRUE(table.has_value()) << table.error();
  const auto& a = table->allowed.at("a");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<LocalContext>(a[0].context));
  EXPECT_EQ(std::get<RemoteContext>(a[1].context).url.text(), "https://c.example/*");
  EXPECT_EQ(table->allowed.at("b").size(), 1u);

  // One bad capability fails the whole resolution.
  const std::array with_bad{first, capability({"allow-zzz"})};
  // One unresolvable capability makes the merge return an error rather than a partial table.
  EXPECT_FALSE(resolve_capabilities(manifests, with_bad).has_value());
}

}  // namespace
