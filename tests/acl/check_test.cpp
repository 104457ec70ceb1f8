/*
 * Tests AccessControl::check and check_call against the shell's own tables: the korvana static
 * access table, plus the runtime capability for a workspace when one is given. Each parameterised
 * case gives the workspace, command, window label (also used as the web view label) and document
 * URL. It expects either admission with a non-empty entry list or the refusal "Command X not
 * allowed by ACL". The suites cover the launcher page, workspace pages, other pages and a
 * generated cross product of names that nothing admits. Standalone tests cover window versus web
 * view labels, the top-level document, the entries returned, deny precedence and a failed runtime
 * capability.
 */
#include "platform/acl/check.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "manifest/capabilities.h"
#include "manifest/permissions.h"
#include "platform/acl/access_control.h"
#include "platform/acl/resolve.h"

namespace {

using namespace platform::acl;

// kLocal is the origin that local pages must match; the cases show that scheme and host are
// compared exactly and that an explicit port or a longer host makes a page remote.
const LocalOrigin kLocal{.scheme = "korvana-app", .host = "korvana.invalid"};
constexpr const char* kLauncher = "korvana-app://korvana.invalid/index.html";

// The shell's tables as the program builds them, with the runtime capability for `workspace`
// when one is given.
std::unique_ptr<AccessControl> shell_tables(const std::optional<std::string>& workspace) {
  // Builds the tables the way the program does; the workspace capability is added only when a
  // workspace is given, so std::nullopt cases run with no remote grant at all.
  auto table = korvana::static_access_table();
  EXPECT_TRUE(table.has_value());
  auto control = std::make_unique<AccessControl>(korvana::permission_manifests(), std::move(*table), kLocal);
  if (workspace) {
    const auto added = control->add_runtime_capability(korvana::remote_workspace_capability(*workspace));
    EXPECT_TRUE(added.has_value()) << added.error();
  }
  return control;
}

struct AccessCase {
  std::optional<std::string> workspace;  // the valid workspace loaded at start, if any
  std::string command;
  std::string window;  // its web view carries the same label
  std::string url;     // what the engine reports for the calling document
  // Whether check is expected to succeed for this call.
  bool admitted;
};

std::ostream& operator<<(std::ostream& out, const AccessCase& c) {
  return out << (c.workspace ? *c.workspace : "(no workspace)") << " " << c.command << " from " << c.url
             << " in " << c.window;
}

class ResultingAccess : public testing::TestWithParam<AccessCase> {};

TEST_P(ResultingAccess, AdmitsOrRefusesWithTheRefusalText) {
  const AccessCase& c = GetParam();
  // A fresh control for each case keeps runtime capabilities from carrying over between cases.
  const auto control = shell_tables(c.workspace);
  const auto result = control->check({.command = c.command, .window_label = c.window, .webview_label = c.window,
                                      .url = c.url});
  if (c.admitted) {
    ASSERT_TRUE(result.has_value()) << result.error();
    // An admitted call returns the entries that matched it, so success also means a non-empty
    // list.
    EXPECT_FALSE(result->empty());
  } else {
    ASSERT_FALSE(result.has_value());
    // The refusal text is the same whatever the reason, whether the origin, the window or the
    // command name.
    EXPECT_EQ(result.error(), "Command " + c.command + " not allowed by ACL");
  }
}

// A workspace origin with no port, so it defaults to 443 for https.
const std::string kWs = "https://192.0.2.7";

// Launcher commands are admitted only in window "main" and only from the exact local origin. A
// query string or an origin-only URL still counts as that origin. notify is never admitted there,
// and labels and command names must match exactly, including case.
INSTANTIATE_TEST_SUITE_P(
    LauncherPage, ResultingAccess,
    testing::Values(
        AccessCase{kWs, "get_launch", "main", kLauncher, true},
        AccessCase{kWs, "set_workspace", "main", kLauncher, true},
        AccessCase{std::nullopt, "get_launch", "main", kLauncher, true},
        AccessCase{std::nullopt, "set_workspace", "main", "korvana-app://korvana.invalid/index.html?setup=1", true},
        // The engine may report only the origin.
        AccessCase{kWs, "get_launch", "main", "korvana-app://korvana.invalid", true},
        AccessCase{kWs, "notify", "main", kLauncher, false},
        AccessCase{std::nullopt, "notify", "main", kLauncher, false},
        // In a popup nothing is admitted.
        AccessCase{kWs, "get_launch", "w1", kLauncher, false},
        AccessCase{kWs, "set_workspace", "w2", kLauncher, false},
        AccessCase{kWs, "notify", "w1", kLauncher, false},
        // Labels are whole and case-sensitive.
        AccessCase{kWs, "get_launch", "Main", kLauncher, false},
        AccessCase{kWs, "get_launch", "main2", kLauncher, false},
        // Look-alikes of the local origin are remote pages.
        AccessCase{kWs, "get_launch", "main", "korvana-app://korvana.invalid.evil/index.html", false},
        AccessCase{kWs, "get_launch", "main", "korvana-app://korvana.invalid:8080/index.html", false},
        AccessCase{kWs, "get_launch", "main", "korvana-apps://korvana.invalid/index.html", false},
        AccessCase{kWs, "get_launch", "main", "http://korvana.invalid/index.html", false},
        // Command names are compared exactly.
        AccessCase{kWs, "Get_launch", "main", kLauncher, false},
        AccessCase{kWs, "get_launch ", "main", kLauncher, false},
        AccessCase{kWs, "get-launch", "main", kLauncher, false}));

INSTANTIATE_TEST_SUITE_P(
    WorkspacePages, ResultingAccess,
    testing::Values(
        AccessCase{kWs, "notify", "main", "https://192.0.2.7/", true},
        AccessCase{kWs, "notify", "main", "https://192.0.2.7", true},
        AccessCase{kWs, "notify", "main", "https://192.0.2.7/app/x?y=1#z", true},
        AccessCase{kWs, "notify", "main", "https://192.0.2.7:443/", true},
        AccessCase{kWs, "notify", "w1", "https://192.0.2.7/", true},
        AccessCase{kWs, "notify", "w42", "https://192.0.2.7/doc", true},
        AccessCase{kWs, "notify", "main", "https://192.0.2.7:8443/", false},
        AccessCase{kWs, "notify", "main", "http://192.0.2.7/", false},
        AccessCase{kWs, "notify", "main", "https://192.0.2.8/", false},
        AccessCase{kWs, "notify", "main", "https://auth.example.com/", false},
        AccessCase{kWs, "get_launch", "main", "https://192.0.2.7/", false},
        AccessCase{kWs, "set_workspace", "main", "https://192.0.2.7/", false},
        AccessCase{kWs, "set_workspace", "w1", "https://192.0.2.7/", false},
        // Without a valid workspace at start nobody may notify, whatever page it is.
        AccessCase{std::nullopt, "notify", "main", "https://192.0.2.7/", false},
        AccessCase{std::nullopt, "notify", "w1", "http://localhost:8080/", false},
        // A workspace on a port of its own.
        AccessCase{"https://192.0.2.7:8443", "notify", "main", "https://192.0.2.7:8443/x", true},
        AccessCase{"https://192.0.2.7:8443", "notify", "main", "https://192.0.2.7/", false},
        // Loopback workspaces over http.
        AccessCase{"http://localhost:8080", "notify", "main", "http://localhost:8080/", true},
        AccessCase{"http://localhost:8080", "notify", "w3", "http://localhost:8080/docs/1?a#b", true},
        AccessCase{"http://localhost:8080", "notify", "main", "http://localhost/", false},
        AccessCase{"http://localhost:8080", "notify", "main", "http://localhost:8081/", false},
        AccessCase{"http://localhost:8080", "notify", "main", "http://127.0.0.1:8080/", false},
        AccessCase{"http://localhost:8080", "notify", "main", "https://localhost:8080/", false},
        AccessCase{"http://127.0.0.1:8080", "notify", "main", "http://127.0.0.1:8080/", true},
        AccessCase{"http://[::1]:8080", "notify", "main", "http://[::1]:8080/", true},
        AccessCase{"http://[::1]:8080", "notify", "main", "http://localhost:8080/", false}));

// Pages with an opaque or empty URL, data and file URLs, and unrelated hosts get nothing, even in
// window "main".
INSTANTIATE_TEST_SUITE_P(
    OtherPages, ResultingAccess,
    testing::Values(
        AccessCase{kWs, "notify", "main", "about:blank", false},
        AccessCase{kWs, "get_launch", "main", "about:blank", false},
        AccessCase{kWs, "notify", "main", "null", false},  // an opaque origin
        AccessCase{kWs, "get_launch", "main", "null", false},
        AccessCase{kWs, "notify", "main", "", false},
        AccessCase{kWs, "notify", "main", "data:text/html,x", false},
        AccessCase{kWs, "notify", "w1", "https://example.com/", false},
        AccessCase{kWs, "get_launch", "main", "file:///index.html", false}));

// Names that nothing admits: unknown commands and the commands of the shell's core and of its
// facilities, with and without their prefix, from every kind of page.
std::vector<AccessCase> unadmitted_names() {
  // Names that nothing may admit: the empty name, unknown names, facility commands with and
  // without their "plugin:x|" prefix, and the app's own commands written with a "plugin:__app__|"
  // prefix.
  const std::vector<std::string> names{
      "",
      "foo",
      "dispatch_command",
      "plugin:autostart|enable",
      "plugin:autostart|disable",
      "plugin:autostart|is_enabled",
      "plugin:deep-link|get_current",
      "plugin:deep-link|register",
      "plugin:deep-link|unregister",
      "plugin:deep-link|is_registered",
      "plugin:opener|open_url",
      "plugin:window-state|save_state",
      "plugin:window-state|restore_window",
      "plugin:window-state|file_name",
      "plugin:core|listen",
      "plugin:core|emit",
      "plugin:unknown|thing",
      "plugin:",
      "enable",
      "register",
      "open_url",
      "save_state",
      "listen",
      "plugin:__app__|get_launch",
      "plugin:__app__|notify",
  };
  struct Page {
    const char* window;
    const char* url;
  };
  // Five pages: the launcher in main and in a popup, the workspace in main and in a popup, and an
  // unrelated remote page. The 25 names give 125 refused cases.
  const std::vector<Page> pages{{"main", kLauncher}, {"main", "https://192.0.2.7/"}, {"w1", "https://192.0.2.7/"},
                                {"w1", kLauncher},   {"main", "https://example.com/"}};
  std::vector<AccessCase> cases;
  for (const std::string& name : names) {
    for (const Page& page : pages) cases.push_back({kWs, name, page.window, page.url, false});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(UnadmittedNames, ResultingAccess, testing::ValuesIn(unadmitted_names()));

// The launcher entry's windows list holds only "main", so admission follows window_label and
// ignores webview_label.
TEST(Check, WebViewLabelDoesNotStandInForTheWindowLabel) {
  const auto control = shell_tables(kWs);
  // The launcher capability names windows only: a popup whose web view were labelled "main" is
  // still a popup.
  EXPECT_FALSE(control->check({.command = "get_launch", .window_label = "w1", .webview_label = "main", .url = kLauncher})
                   .has_value());
  EXPECT_TRUE(control->check({.command = "get_launch", .window_label = "main", .webview_label = "w1", .url = kLauncher})
                  .has_value());
}

// A local URL is treated as the launcher only when the top-level document is unknown or is itself
// on the local origin. A remote page is judged by its own URL, whatever frames it.
TEST(Check, LocalPageIsLocalOnlyAsTheTopLevelDocument) {
  struct Case {
    const char* command;
    const char* url;
    std::optional<std::string_view> top_level;
    bool admitted;
  };
  const auto control = shell_tables(kWs);
  for (const Case& c : {
           Case{"get_launch", kLauncher, std::nullopt, true},
           Case{"get_launch", kLauncher, kLauncher, true},
           Case{"get_launch", kLauncher, "korvana-app://korvana.invalid/index.html?setup=1", true},
           // Framed by a remote page, or by a page the transport cannot read: not the launcher.
           Case{"get_launch", kLauncher, "https://192.0.2.7/", false},
           Case{"set_workspace", kLauncher, "https://evil.example/", false},
           Case{"get_launch", kLauncher, "about:blank", false},
           Case{"get_launch", kLauncher, "", false},
           // Remote pages are judged by their own origin, whatever frames them.
           Case{"notify", "https://192.0.2.7/", kLauncher, true},
           Case{"notify", "https://192.0.2.7/", "https://other.example/", true},
       }) {
    // top_level_url is optional; std::nullopt means the transport did not report one, and a local
    // page is still admitted then.
    const auto result = control->check(
        {.command = c.command, .window_label = "main", .webview_label = "main", .url = c.url, .top_level_url = c.top_level});
    EXPECT_EQ(result.has_value(), c.admitted) << c.command << " from " << c.url << " under "
                                              << c.top_level.value_or("(unknown)");
  }
}

TEST(Check, AdmittedCallsCarryTheirMatchingEntries) {
  const auto control = shell_tables(kWs);
  const auto entries =
      control->check({.command = "notify", .window_label = "w1", .webview_label = "w1", .url = "https://192.0.2.7/"});
  ASSERT_TRUE(entries.has_value());
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(std::get<RemoteContext>(entries->front().context).url.text(), "https://192.0.2.7/*");
}

// A capability that both allows and denies get_launch is resolved directly into a table; the deny
// decides. set_workspace, with no deny, is admitted even from popup w9 because windows is "*".
TEST(Check, DeniedEntriesWinOverAllowedOnes) {
  const auto manifests = korvana::permission_manifests();
  const Capability both{.identifier = "both",
                        .local = true,
                        .windows = {"*"},
                        .permissions = {"allow-get-launch", "deny-get-launch", "allow-set-workspace"}};
  // resolve_capability plus check_call exercise the same logic without an AccessControl.
  auto table = resolve_capability(manifests, both);
  ASSERT_TRUE(table.has_value()) << table.error();
  const PageCall get{.command = "get_launch", .window_label = "main", .webview_label = "main", .url = kLauncher};
  const auto refused = check_call(*table, kLocal, get);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Command get_launch not allowed by ACL");
  // A deny covers its own command only.
  EXPECT_TRUE(check_call(*table, kLocal, {.command = "set_workspace", .window_label = "w9", .webview_label = "w9",
                                          .url = kLauncher})
                  .has_value());
}

// add_runtime_capability with an unknown permission fails. Afterwards notify is still refused, so
// the failed add granted nothing, and a valid capability can still be added and takes effect.
TEST(Check, FailedRuntimeCapabilityLeavesTheTablesAsTheyWere) {
  const auto control = shell_tables(std::nullopt);
  auto bad = korvana::remote_workspace_capability("https://192.0.2.7");
  bad.permissions.push_back("allow-nothing-such");
  EXPECT_FALSE(control->add_runtime_capability(bad).has_value());
  EXPECT_FALSE(
      control->check({.command = "notify", .window_label = "main", .webview_label = "main", .url = "https://192.0.2.7/"})
          .has_value());
  EXPECT_TRUE(control->add_runtime_capability(korvana::remote_workspace_capability("https://192.0.2.7")).has_value());
  EXPECT_TRUE(
      control->check({.command = "notify", .window_label = "main", .webview_label = "main", .url = "https://192.0.2.7/"})
          .has_value());
}

}  // namespace
