// Deep links: what a link means, how it is recorded for the launcher page, the new-link event,
// the links of the start and a second start's hand-over.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/app/handlers.h"
#include "src/deep_link/handle_deep_link.h"
#include "src/deep_link/link_effect.h"
#include "tests/shell/shell_app.h"

namespace {

using korvana::LaunchInfo;
using korvana::LinkEffect;
using korvana::LinkIgnored;
using korvana::LinkPrefill;
using korvana::LinkStart;
using korvana::LinkWithoutWorkspace;
using korvana::Workspace;
using shell_test::ShellApp;

constexpr const char* kOrigin = "https://ws.example:8443";
constexpr const char* kLauncherUrl = "korvana-app://korvana.invalid/index.html";
constexpr const char* kElsewhere = "https://ws.example:8443/inbox";

const Workspace kWorkspace{.origin = kOrigin, .authHost = std::nullopt, .officeHost = std::nullopt};

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

TEST(DeepLinkEffectTest, ServerLinksWorkspaceLinksAndOthers) {
  struct Case {
    const char* name;
    std::string link;
    std::optional<Workspace> active;
    LinkEffect expected;
  };
  const std::string a300 = repeated("a", 300);
  const std::string astral300 = repeated("\xF0\x9F\x98\x80", 300);  // U+1F600, one scalar each
  const Case cases[] = {
      {"server link", "korvana://open?server=https%3A%2F%2Fws.example", kWorkspace,
       LinkPrefill{"https://ws.example"}},
      {"first server pair wins", "korvana://open?server=one&server=two", kWorkspace,
       LinkPrefill{"one"}},
      {"empty value is present", "korvana://open?x=1&server=", kWorkspace, LinkPrefill{""}},
      {"key without =", "korvana://open?server", std::nullopt, LinkPrefill{""}},
      {"empty pieces skipped", "korvana://open?&&server=s&", std::nullopt, LinkPrefill{"s"}},
      {"301 characters keep 300", "korvana://open?server=" + a300 + "b", std::nullopt,
       LinkPrefill{a300}},
      {"astral characters count once", "korvana://open?server=" + astral300 + "b", std::nullopt,
       LinkPrefill{astral300}},
      {"decoded before the cut", "korvana://open?server=" + repeated("%41", 299) + "+b",
       std::nullopt, LinkPrefill{repeated("A", 299) + " "}},
      {"invalid UTF-8 replaced", "korvana://open?server=%FF", std::nullopt,
       LinkPrefill{"\xEF\xBF\xBD"}},
      {"scheme in capitals", "KORVANA://open?server=s", std::nullopt, LinkPrefill{"s"}},
      {"no server pair: a workspace link", "korvana://open?x=1", kWorkspace,
       LinkStart{std::string(kOrigin) + "/open?x=1"}},
      {"host open without query", "korvana://open", kWorkspace,
       LinkStart{std::string(kOrigin) + "/open"}},
      {"host in capitals is a workspace link", "korvana://OPEN?server=s", kWorkspace,
       LinkStart{std::string(kOrigin) + "/OPEN?server=s"}},
      {"host, path, query and fragment", "korvana://chat/room/5?a=b#c", kWorkspace,
       LinkStart{std::string(kOrigin) + "/chat/room/5?a=b#c"}},
      {"credentials and port dropped", "korvana://u:p@chat:99/room", kWorkspace,
       LinkStart{std::string(kOrigin) + "/chat/room"}},
      {"no slashes: no host", "korvana:inbox/3", kWorkspace,
       LinkStart{std::string(kOrigin) + "/inbox/3"}},
      {"empty query and fragment kept", "korvana://chat?#", kWorkspace,
       LinkStart{std::string(kOrigin) + "/chat?#"}},
      {"dot segments stay under the origin", "korvana://a/../../../b", kWorkspace,
       LinkStart{std::string(kOrigin) + "/a/b"}},
      {"encoded dot segments too", "korvana://a/%2e%2e/%2E%2E/b", kWorkspace,
       LinkStart{std::string(kOrigin) + "/a/b"}},
      {"encoded for the path", "korvana://chat/a b", kWorkspace,
       LinkStart{std::string(kOrigin) + "/chat/a%20b"}},
      {"workspace link without a workspace", "korvana://chat/room", std::nullopt,
       LinkWithoutWorkspace{}},
      {"active origin that does not parse", "korvana://chat",
       Workspace{.origin = "not a url", .authHost = {}, .officeHost = {}}, LinkIgnored{}},
      {"other scheme", "https://open?server=s", kWorkspace, LinkIgnored{}},
      {"not a URL", "korvana server", kWorkspace, LinkIgnored{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(korvana::deep_link_effect(c.link, c.active), c.expected) << c.name;
  }
}

TEST(HandleDeepLinkTest, RecordsServerAndWorkspaceLinksInTheLaunchRecord) {
  struct Case {
    const char* name;
    std::optional<Workspace> active;
    std::string link;
    bool expected_handled;
    LaunchInfo expected;
  };
  const LaunchInfo before{.workspace = {}, .start = "https://ws.example:8443/old", .prefill = "old"};
  const Case cases[] = {
      {"server link replaces prefill and clears start", kWorkspace,
       "korvana://open?server=new", true,
       LaunchInfo{.workspace = {}, .start = std::nullopt, .prefill = "new"}},
      {"workspace link replaces start and keeps prefill", kWorkspace, "korvana://chat/1", true,
       LaunchInfo{.workspace = {}, .start = std::string(kOrigin) + "/chat/1", .prefill = "old"}},
      {"workspace link without a workspace records nothing", std::nullopt, "korvana://chat/1",
       true, before},
      {"other scheme changes nothing", kWorkspace, "https://chat/1", false, before},
  };
  for (const Case& c : cases) {
    ShellApp shell;
    shell.activate(c.active);
    *shell.state().launch.lock() = before;
    const auto link = platform::url::Url::parse(c.link);
    ASSERT_TRUE(link.has_value()) << c.name;
    EXPECT_EQ(korvana::handle_deep_link(shell.handle(), *link), c.expected_handled) << c.name;
    EXPECT_EQ(*shell.state().launch.lock(), c.expected) << c.name;
  }
}

// A running shell whose "main" shows a workspace page and is hidden.
class RunningShell {
 public:
  explicit RunningShell(std::optional<Workspace> workspace = kWorkspace) {
    EXPECT_TRUE(korvana::setup_app(shell_.handle()).has_value());
    shell_.activate(workspace);
    auto& main = shell_.control().windows.at("main");
    main.url = kElsewhere;
    main.visible = false;
  }
  [[nodiscard]] ShellApp& shell() { return shell_; }
  [[nodiscard]] const platform::testing::TestWindow& main() const {
    return shell_.control().windows.at("main");
  }

 private:
  ShellApp shell_;
};

TEST(DeepLinkEventTest, AnyTakenLinkBringsMainBackOnTheLauncherPage) {
  struct Case {
    const char* name;
    std::string payload;
    bool expected_shown;
    std::optional<std::string> expected_start;
  };
  const Case cases[] = {
      {"one workspace link", R"(["korvana://chat/2"])", true, std::string(kOrigin) + "/chat/2"},
      {"only the second is of the product", R"(["https://x.example/","korvana://chat/3"])", true,
       std::string(kOrigin) + "/chat/3"},
      {"all links handled, the last one stays", R"(["korvana://chat/1","korvana://chat/4"])", true,
       std::string(kOrigin) + "/chat/4"},
      {"no link of the product", R"(["https://x.example/"])", false, std::nullopt},
      {"empty array", "[]", false, std::nullopt},
      {"one string is no URL", R"(["korvana://chat/5","not a url"])", false, std::nullopt},
      {"not an array", R"("korvana://chat/6")", false, std::nullopt},
      {"a number in the array", R"(["korvana://chat/7",7])", false, std::nullopt},
      {"not JSON", R"(["korvana://chat/8")", false, std::nullopt},
  };
  for (const Case& c : cases) {
    RunningShell running;
    korvana::on_deep_link_event(running.shell().handle(), c.payload);
    EXPECT_EQ(running.main().visible, c.expected_shown) << c.name;
    EXPECT_EQ(running.main().focused, c.expected_shown) << c.name;
    EXPECT_EQ(running.main().url, c.expected_shown ? kLauncherUrl : kElsewhere) << c.name;
    EXPECT_EQ(running.shell().state().launch.lock()->start, c.expected_start) << c.name;
  }
}

TEST(DeepLinkEventTest, WorkspaceLinkWithoutWorkspaceStillShowsThePlainLauncher) {
  RunningShell running(std::nullopt);
  korvana::on_deep_link_event(running.shell().handle(), R"(["korvana://chat/2"])");
  EXPECT_TRUE(running.main().visible);
  EXPECT_EQ(running.main().url, kLauncherUrl);
  EXPECT_EQ(*running.shell().state().launch.lock(), LaunchInfo{});
}

TEST(DeepLinkEventTest, WithoutMainTheLinkStaysRecorded) {
  ShellApp shell;
  shell.activate(kWorkspace);
  korvana::on_deep_link_event(shell.handle(), R"(["korvana://open?server=kept"])");
  EXPECT_EQ(shell.state().launch.lock()->prefill, "kept");
  EXPECT_TRUE(shell.control().windows.empty());
}

// The old page may still ask between the link and the commit of the launcher page; the record
// must wait for the page that shows it.
TEST(DeepLinkEventTest, TheRecordWaitsForTheLauncherPageThatReplacesTheOldOne) {
  using platform::PageLoadEvent;
  for (const PageLoadEvent ending : {PageLoadEvent::Started, PageLoadEvent::Failed}) {
    const auto name = ending == PageLoadEvent::Started ? "committed" : "failed";
    RunningShell running;
    korvana::on_deep_link_event(running.shell().handle(), R"(["korvana://open?server=new"])");
    const auto prefill = [&running] {
      return running.shell().call("get_launch", nlohmann::json::object())->value.at("prefill");
    };
    EXPECT_EQ(prefill(), nullptr) << name;
    running.shell().control().page_load("main", kLauncherUrl, PageLoadEvent::Finished);
    EXPECT_EQ(prefill(), nullptr) << name;
    running.shell().control().page_load("main", kLauncherUrl, ending);
    EXPECT_EQ(prefill(), "new") << name;
    EXPECT_EQ(prefill(), nullptr) << name;
  }
}

TEST(SecondInstanceTest, ALinkReachesTheLauncherAndMainComesBackEitherWay) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string expected_url;
    LaunchInfo expected_launch;
  };
  const Case cases[] = {
      {"a server link", {shell_test::kProgram, "korvana://open?server=a.example"}, kLauncherUrl,
       LaunchInfo{.workspace = {}, .start = {}, .prefill = "a.example"}},
      {"a workspace link", {shell_test::kProgram, "korvana://chat/9"}, kLauncherUrl,
       LaunchInfo{.workspace = {}, .start = std::string(kOrigin) + "/chat/9", .prefill = {}}},
      {"no argument", {shell_test::kProgram}, kElsewhere, LaunchInfo{}},
      {"a link and --minimized", {shell_test::kProgram, "korvana://chat/9", "--minimized"},
       kElsewhere, LaunchInfo{}},
      {"two links", {shell_test::kProgram, "korvana://chat/1", "korvana://chat/2"}, kElsewhere,
       LaunchInfo{}},
      {"another scheme", {shell_test::kProgram, "https://ws.example:8443/x"}, kElsewhere,
       LaunchInfo{}},
  };
  for (const Case& c : cases) {
    RunningShell running;
    korvana::on_second_instance(running.shell().handle(), c.args, "/some/where");
    EXPECT_TRUE(running.main().visible) << c.name;
    EXPECT_TRUE(running.main().focused) << c.name;
    EXPECT_EQ(running.main().url, c.expected_url) << c.name;
    EXPECT_EQ(*running.shell().state().launch.lock(), c.expected_launch) << c.name;
  }
}

TEST(SetupDeepLinkTest, TheStartsLinkIsRecordedBeforeMainOpens) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool workspace_saved;
    LaunchInfo expected;
  };
  const std::string saved =
      R"({"closeToTray": true, "workspace": {"origin": "https://ws.example:8443"}})";
  const Case cases[] = {
      {"server link on a first start", {shell_test::kProgram, "korvana://open?server=s.example"},
       false, LaunchInfo{.workspace = {}, .start = {}, .prefill = "s.example"}},
      {"workspace link re-based onto the saved workspace",
       {shell_test::kProgram, "korvana://chat/1?x=y"}, true,
       LaunchInfo{.workspace = {}, .start = std::string(kOrigin) + "/chat/1?x=y", .prefill = {}}},
      {"workspace link without a saved workspace", {shell_test::kProgram, "korvana://chat/1"},
       false, LaunchInfo{}},
      {"a link with --minimized is no link",
       {shell_test::kProgram, "korvana://open?server=s.example", "--minimized"}, false,
       LaunchInfo{}},
  };
  for (const Case& c : cases) {
    ShellApp shell(c.args);
    if (c.workspace_saved) {
      shell.write_settings(saved);
    }
    ASSERT_TRUE(korvana::setup_app(shell.handle()).has_value()) << c.name;
    EXPECT_EQ(*shell.state().launch.lock(), c.expected) << c.name;
    EXPECT_EQ(shell.control().windows.at("main").url, kLauncherUrl) << c.name;
  }
}

TEST(SetupDeepLinkTest, LaterLinksReachTheListener) {
  ShellApp shell;
  ASSERT_TRUE(korvana::setup_app(shell.handle()).has_value());
  shell.handle().emit_event("deep-link://new-url", R"(["korvana://open?server=later"])");
  EXPECT_EQ(shell.state().launch.lock()->prefill, "later");
}

}  // namespace
