// The workspace window: what the builder sets, the shim made for the origin, and the page-load
// and permission handlers.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/url/url.h"
#include "src/scripts/notification_shim.h"
#include "src/window/in_app_url.h"
#include "src/window/origin_script.h"
#include "src/window/permissions.h"
#include "src/window/same_origin.h"
#include "src/window/workspace_window.h"
#include "tests/shell/shell_app.h"

namespace {

using platform::PermissionAnswer;
using shell_test::ShellApp;

korvana::Workspace workspace(std::string origin) {
  return korvana::Workspace{.origin = std::move(origin), .authHost = {}, .officeHost = {}};
}

TEST(ReplaceEveryTest, ReplacesEachOccurrenceFromTheStartWithoutOverlap) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view placeholder;
    std::string_view value;
    std::string_view expected;
  };
  const Case cases[] = {
      {"none", "abc", "X", "1", "abc"},
      {"at both ends", "XbX", "X", "12", "12b12"},
      {"adjacent", "XX", "X", "\"", "\"\""},
      {"overlapping candidates", "aaaa", "aaa", "b", "ba"},
      {"value holds the placeholder", "X-X", "X", "XX", "XX-XX"},
      {"empty placeholder", "abc", "", "1", "abc"},
      {"empty text", "", "X", "1", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(korvana::replace_every(c.text, c.placeholder, c.value), c.expected) << c.name;
  }
}

// The script with every placeholder replaced and the rest unchanged, built independently.
std::string expected_shim(std::string_view literal) {
  std::string expected;
  std::string_view rest = korvana::notification_shim_script;
  for (auto at = rest.find(korvana::kOriginPlaceholder); at != std::string_view::npos;
       at = rest.find(korvana::kOriginPlaceholder)) {
    expected.append(rest.substr(0, at)).append(literal);
    rest.remove_prefix(at + korvana::kOriginPlaceholder.size());
  }
  return expected.append(rest);
}

TEST(ShimScriptTest, HoldsThePlaceholderInItsHeaderCommentAndWhereAStringLiteralBelongs) {
  const std::string_view script = korvana::notification_shim_script;
  const auto first_line = script.substr(0, script.find('\n'));
  EXPECT_TRUE(first_line.starts_with("//"));
  EXPECT_NE(first_line.find(korvana::kOriginPlaceholder), std::string_view::npos);
  EXPECT_NE(script.find(std::string("= ") + std::string(korvana::kOriginPlaceholder) + ";"),
            std::string_view::npos);
}

TEST(ShimScriptTest, EveryPlaceholderBecomesTheOriginAsAJsonString) {
  struct Case {
    std::string_view origin;
    std::string_view literal;
  };
  const Case cases[] = {
      {"https://192.0.2.7:8443", "\"https://192.0.2.7:8443\""},
      {"http://localhost:8080", "\"http://localhost:8080\""},
      // Never produced by validation, but must not end the literal early.
      {"https://a\"b\\c", "\"https://a\\\"b\\\\c\""},
  };
  for (const Case& c : cases) {
    const std::string script = korvana::shim_script_for(c.origin);
    EXPECT_EQ(script, expected_shim(c.literal)) << c.origin;
    EXPECT_EQ(script.find(korvana::kOriginPlaceholder), std::string::npos) << c.origin;
  }
}

TEST(WorkspaceWindowTest, BuilderSetsTitleSizesUrlAndTheHandlersOfThisWindow) {
  ShellApp shell;
  const auto builder = korvana::build_workspace_window(shell.handle(), "w3",
                                                       platform::ExternalUrl{"https://e.test/"});
  const auto& options = builder.options();
  EXPECT_EQ(options.label, "w3");
  ASSERT_TRUE(std::holds_alternative<platform::ExternalUrl>(options.url));
  EXPECT_EQ(std::get<platform::ExternalUrl>(options.url).url, "https://e.test/");
  EXPECT_EQ(options.title, "Korvana Workspace");
  EXPECT_EQ(options.inner_size, (platform::LogicalSize{1280, 820}));
  EXPECT_EQ(options.min_inner_size, (platform::LogicalSize{400, 500}));
  EXPECT_TRUE(options.visible);
  EXPECT_FALSE(options.position.has_value());
  const auto& handlers = builder.handlers();
  EXPECT_TRUE(handlers.on_page_load);
  EXPECT_TRUE(handlers.on_permission_request);
  EXPECT_TRUE(handlers.on_navigation);
  EXPECT_TRUE(handlers.on_new_window);
  EXPECT_TRUE(handlers.on_document_title_changed);
  EXPECT_FALSE(options.opener.has_value());
}

TEST(WorkspaceWindowTest, ShimIsInjectedOnlyWhileAWorkspaceIsActive) {
  struct Case {
    const char* name;
    std::optional<korvana::Workspace> active;
    std::vector<std::string> expected_scripts;
  };
  const Case cases[] = {
      {"no workspace", std::nullopt, {}},
      {"workspace", workspace("https://192.0.2.7"),
       {korvana::shim_script_for("https://192.0.2.7")}},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    shell.activate(c.active);
    for (const char* label : {"main", "w1"}) {
      const auto builder = korvana::build_workspace_window(shell.handle(), label,
                                                           platform::AppPath{"index.html"});
      EXPECT_EQ(builder.options().initialization_scripts, c.expected_scripts)
          << c.name << " " << label;
    }
  }
}

TEST(SameOriginTest, ComparesTheSerialisedOriginByteForByte) {
  struct Case {
    std::string_view origin;
    std::string_view url;
    bool expected;
  };
  const Case cases[] = {
      {"https://192.0.2.7", "https://192.0.2.7/app/page?x#y", true},
      {"https://192.0.2.7", "https://192.0.2.7:443/", true},
      {"https://192.0.2.7", "HTTPS://192.0.2.7/", true},
      {"https://192.0.2.7", "https://192.0.2.7:8443/", false},
      {"https://192.0.2.7", "http://192.0.2.7/", false},
      {"https://192.0.2.7", "https://sub.192.0.2.7.example/", false},
      {"https://192.0.2.7", "blob:https://192.0.2.7/0b1c2d3e", true},
      {"https://192.0.2.7", "data:text/html,hello", false},
      {"https://192.0.2.7", "about:blank", false},
      {"http://localhost:8080", "http://localhost:8080/docs/1", true},
      {"http://localhost:8080", "http://localhost/", false},
      {"http://localhost:8080", "korvana-app://korvana.invalid/index.html", false},
      // The stored side is taken as it is: no trailing-slash or default-port tolerance.
      {"https://192.0.2.7/", "https://192.0.2.7/", false},
      {"https://192.0.2.7:443", "https://192.0.2.7/", false},
  };
  for (const Case& c : cases) {
    const auto url = platform::url::Url::parse(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    EXPECT_EQ(korvana::is_same_origin(c.origin, *url), c.expected) << c.origin << " " << c.url;
  }
}

TEST(PermissionAnswerTest, AllowsFourKindsWhereThePagesPermissionsApplyAndNeverDenies) {
  constexpr int kHighestKind = 15;
  const std::vector<platform::PermissionKind> allowed = {0, 1, 3, 4};
  struct Case {
    const char* name;
    bool is_main;
    bool main_on_workspace;
    bool permissions_apply;
  };
  const Case cases[] = {
      {"popup", false, false, true},
      {"popup while main is on the workspace", false, true, true},
      {"main on the workspace", true, true, true},
      {"main elsewhere", true, false, false},
  };
  for (const Case& c : cases) {
    for (int kind = 0; kind <= kHighestKind; ++kind) {
      const auto number = static_cast<platform::PermissionKind>(kind);
      const bool allow = c.permissions_apply && std::ranges::find(allowed, number) != allowed.end();
      EXPECT_EQ(korvana::permission_answer(c.is_main, c.main_on_workspace, number),
                allow ? PermissionAnswer::Allow : PermissionAnswer::Default)
          << c.name << " kind " << kind;
    }
  }
}

// Page loads raised on "main" and a popup, in order, with the flag and the answer for a camera
// request after each.
TEST(PageLoadTest, FlagFollowsLoadStartsOfMainOnTheWorkspaceOrigin) {
  using platform::PageLoadEvent;
  struct Step {
    const char* label;
    const char* url;
    PageLoadEvent event;
    bool flag_after;
  };
  struct Case {
    const char* name;
    std::optional<korvana::Workspace> active;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"first start",
       std::nullopt,
       {{"main", "korvana-app://korvana.invalid/index.html", PageLoadEvent::Started, false},
        {"main", "https://192.0.2.7/", PageLoadEvent::Started, false},
        {"main", "https://192.0.2.7/", PageLoadEvent::Finished, false}}},
      {"launcher then workspace then sign-in host",
       workspace("https://192.0.2.7"),
       {{"main", "korvana-app://korvana.invalid/index.html", PageLoadEvent::Started, false},
        {"main", "korvana-app://korvana.invalid/index.html", PageLoadEvent::Finished, false},
        {"main", "https://192.0.2.7/app", PageLoadEvent::Started, true},
        {"main", "https://192.0.2.7/app", PageLoadEvent::Finished, true},
        {"w1", "https://elsewhere.example/", PageLoadEvent::Started, true},
        {"main", "not a url", PageLoadEvent::Started, true},
        {"main", "https://login.example/", PageLoadEvent::Started, false},
        {"w1", "https://192.0.2.7/", PageLoadEvent::Started, false},
        {"main", "https://login.example/done", PageLoadEvent::Finished, false},
        {"main", "https://192.0.2.7:443/back", PageLoadEvent::Started, true}}},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    shell.activate(c.active);
    for (const char* label : {"main", "w1"}) {
      ASSERT_TRUE(shell.handle()
                      .build_window(korvana::build_workspace_window(
                          shell.handle(), label, platform::AppPath{"index.html"}))
                      .has_value());
    }
    for (const Step& step : c.steps) {
      shell.control().page_load(step.label, step.url, step.event);
      EXPECT_EQ(shell.state().main_on_workspace, step.flag_after)
          << c.name << ": " << step.label << " " << step.url;
      constexpr platform::PermissionKind kCamera = platform::permission_kind::kCamera;
      EXPECT_EQ(shell.handle().core()->on_permission_request("main", kCamera),
                step.flag_after ? PermissionAnswer::Allow : PermissionAnswer::Default)
          << c.name << ": " << step.url;
      EXPECT_EQ(shell.handle().core()->on_permission_request("w1", kCamera),
                PermissionAnswer::Allow)
          << c.name << ": " << step.url;
    }
  }
}

// A failed load of a workspace page in "main" sends it to the launcher's offline screen; a popup,
// the launcher page itself, other failures and loads that did not fail stay where they are.
TEST(PageLoadTest, FailedLoadInMainGoesToTheOfflineScreen) {
  using platform::PageLoadEvent;
  constexpr const char* kLauncher = "korvana-app://korvana.invalid/index.html";
  struct Case {
    const char* name;
    const char* label;
    const char* url;
    PageLoadEvent event;
    bool offline;
  };
  const Case cases[] = {
      {"workspace page fails in main", "main", "https://192.0.2.7/", PageLoadEvent::Failed, true},
      {"sign-in page fails in main", "main", "https://login.example/", PageLoadEvent::Failed,
       true},
      {"page fails in a popup", "w1", "https://192.0.2.7/", PageLoadEvent::Failed, false},
      {"the launcher itself fails", "main", "korvana-app://korvana.invalid/index.html?offline",
       PageLoadEvent::Failed, false},
      {"a failed URL that does not parse", "main", "not a url", PageLoadEvent::Failed, false},
      {"a scheme the engine cannot load", "main", "mailto:someone@example.com",
       PageLoadEvent::Failed, false},
      {"a blob that is gone", "main", "blob:https://192.0.2.7/0b1c", PageLoadEvent::Failed, false},
      {"the asset host over http", "main", "http://korvana.invalid/", PageLoadEvent::Failed,
       false},
      {"a page of another site", "main", "https://elsewhere.example/", PageLoadEvent::Failed,
       false},
      {"a page that loads", "main", "https://192.0.2.7/", PageLoadEvent::Finished, false},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    shell.activate(korvana::Workspace{
        .origin = "https://192.0.2.7", .authHost = "login.example", .officeHost = {}});
    for (const char* label : {"main", "w1"}) {
      ASSERT_TRUE(shell.handle()
                      .build_window(korvana::build_workspace_window(
                          shell.handle(), label, platform::AppPath{"index.html"}))
                      .has_value());
    }
    shell.control().page_load(c.label, c.url, c.event);
    const std::string loaded_main = std::string_view(c.label) == "main" ? c.url : kLauncher;
    EXPECT_EQ(shell.control().windows.at("main").url,
              c.offline ? "korvana-app://korvana.invalid/index.html?offline" : loaded_main)
        << c.name;
    EXPECT_EQ(shell.control().windows.at("w1").url,
              std::string_view(c.label) == "w1" ? c.url : kLauncher)
        << c.name;
  }
}

// The engine's check of top-level loads is the in-app rule for the workspace active when the
// window is built.
TEST(PageLoadTest, EveryWindowChecksTopLevelLoadsByTheInAppRule) {
  ShellApp shell;
  shell.activate(workspace("https://192.0.2.7"));
  const std::optional<korvana::Workspace> active = workspace("https://192.0.2.7");
  for (const char* label : {"main", "w1"}) {
    const auto builder = korvana::build_workspace_window(shell.handle(), label,
                                                         platform::AppPath{"index.html"});
    EXPECT_EQ(builder.options().top_level_patterns, korvana::in_app_url_patterns(active))
        << label;
  }
}

TEST(PageLoadTest, OnlyMainHasALoadTimeLimitOfThirtySeconds) {
  ShellApp shell;
  const auto main = korvana::build_workspace_window(shell.handle(), "main",
                                                    platform::AppPath{"index.html"});
  const auto popup = korvana::build_workspace_window(shell.handle(), "w1",
                                                     platform::ExternalUrl{"https://e.test/"});
  EXPECT_EQ(main.options().load_time_limit, std::chrono::milliseconds(30'000));
  EXPECT_FALSE(popup.options().load_time_limit.has_value());
}

}  // namespace
