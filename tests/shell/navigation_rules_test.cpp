// The in-app test, the navigation rule and the new-window rule, on the in-memory runtime.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/url/url.h"
#include "src/window/in_app_url.h"
#include "src/window/workspace_window.h"
#include "tests/shell/shell_app.h"

namespace {

using shell_test::ShellApp;

korvana::Workspace workspace_with_hosts(std::optional<std::string> auth,
                                        std::optional<std::string> office) {
  return korvana::Workspace{
      .origin = "https://ws.example", .authHost = std::move(auth), .officeHost = std::move(office)};
}

struct InAppCase {
  const char* url;
  std::optional<korvana::Workspace> workspace;
  bool expected;
};

std::vector<InAppCase> in_app_cases() {
  const std::optional<korvana::Workspace> none;
  const auto hosts = workspace_with_hosts("login.example", "office.example:8443");
  const auto capitals = workspace_with_hosts("Login.Example", std::nullopt);
  const korvana::Workspace loopback{
      .origin = "http://127.0.0.1:8080", .authHost = "127.0.0.1:8080", .officeHost = {}};
  const std::optional<korvana::Workspace> with_hosts = hosts;
  const std::optional<korvana::Workspace> with_capitals = capitals;
  const std::optional<korvana::Workspace> with_loopback = loopback;
  const std::optional<korvana::Workspace> with_ipv6 =
      korvana::Workspace{.origin = "http://[::1]:8080", .authHost = {}, .officeHost = {}};
  const std::optional<korvana::Workspace> with_odd_host =
      workspace_with_hosts("login.example/x", "office.example:443");
  return {
      // Without a workspace only the system's own pages stay.
      {"korvana-app://korvana.invalid/index.html?setup=1", none, true},
      {"http://korvana.invalid/index.html", none, true},
      {"http://korvana.invalid:5173/", none, true},
      {"https://korvana.invalid/", none, false},
      {"http://korvana.invalid.example/", none, false},
      // "localhost" is any local web server, never the system's own page.
      {"http://localhost/index.html", none, false},
      {"http://localhost:5173/", none, false},
      {"about:blank", none, true},
      {"about:srcdoc", none, true},
      {"https://ws.example/", none, false},
      {"data:text/html,x", none, false},
      {"file:///etc/passwd", none, false},
      {"mailto:someone@example.com", none, false},
      // The workspace origin, with the default port written or left out.
      {"https://ws.example/app?x#y", with_hosts, true},
      {"https://ws.example:443/", with_hosts, true},
      {"https://WS.example/", with_hosts, true},
      {"https://ws.example:8443/", with_hosts, false},
      {"http://ws.example/", with_hosts, false},
      {"https://sub.ws.example/", with_hosts, false},
      // authHost without a port: https on 443 only.
      {"https://login.example/sso", with_hosts, true},
      {"https://login.example:443/sso", with_hosts, true},
      {"https://login.example:8443/sso", with_hosts, false},
      {"http://login.example/sso", with_hosts, false},
      {"wss://login.example/", with_hosts, false},
      // officeHost with a port: exactly that port.
      {"https://office.example:8443/doc", with_hosts, true},
      {"https://office.example/doc", with_hosts, false},
      {"https://office.example:8444/doc", with_hosts, false},
      // A stored host with capitals never matches: URL hosts are lower-case.
      {"https://login.example/", with_capitals, false},
      {"https://Login.Example/", with_capitals, false},
      // The host list is https only, also for the workspace's own loopback host.
      {"http://127.0.0.1:8080/page", with_loopback, true},
      {"http://127.0.0.1:8081/page", with_loopback, false},
      {"https://127.0.0.1:8080/page", with_loopback, true},
      // What a text matcher could take for the hosts above.
      {"https://user:secret@ws.example/", with_hosts, true},
      {"http://user@korvana.invalid/index.html", none, true},
      {"https://wsxexample/", with_hosts, false},
      {"https://ws.example.evil/", with_hosts, false},
      {"https://login.example@evil.example/", with_hosts, false},
      {"https://evil.example/?https://ws.example/", with_hosts, false},
      {"https://evil.example/#https://login.example/", with_hosts, false},
      {"https://login.example.evil/", with_hosts, false},
      {"https://office.example:8443@evil.example/doc", with_hosts, false},
      {"about:blank", with_hosts, true},
      {"http://[::1]:8080/page", with_ipv6, true},
      {"http://[0:0::1]:8080/page", with_ipv6, true},
      {"http://[::1]:8081/page", with_ipv6, false},
      {"http://[::2]:8080/page", with_ipv6, false},
      // A blob belongs to the origin inside it: a frame of another site makes its own.
      {"blob:https://ws.example/0b1c", with_hosts, true},
      {"blob:https://ws.example/0b1c#top", with_hosts, true},
      {"blob:https://login.example/0b1c", with_hosts, true},
      {"blob:https://office.example:8443/0b1c", with_hosts, true},
      {"blob:http://login.example/0b1c", with_hosts, false},
      {"blob:korvana-app://korvana.invalid/0b1c", none, true},
      {"blob:http://korvana.invalid/0b1c", none, true},
      {"blob:https://elsewhere.example/0b1c", with_hosts, false},
      {"blob:https://ws.example.evil/0b1c", with_hosts, false},
      {"blob:https://ws.example/0b1c", none, false},
      {"blob:null/0b1c", with_hosts, false},
      {"blob:about:blank", with_hosts, false},
      {"blob:blob:https://ws.example/0b1c", with_hosts, false},
      // Written otherwise than the parser writes it, as no blob the engine makes is.
      {"blob:HTTPS://ws.example/0b1c", with_hosts, false},
      {"blob:https://ws.example:443/0b1c", with_hosts, false},
      // Stored hosts no URL's host can be: a path, the default port written out.
      {"https://login.example/x/", with_odd_host, false},
      {"https://office.example/", with_odd_host, false},
  };
}

TEST(InAppUrlTest, LocalPagesBlobAboutTheWorkspaceOriginAndItsHttpsHosts) {
  for (const InAppCase& c : in_app_cases()) {
    const auto url = platform::url::Url::parse(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    EXPECT_EQ(korvana::is_in_app_url(*url, c.workspace), c.expected) << c.url;
  }
}

// The patterns are the engine's form of the rule: they must answer as the rule does.
TEST(InAppUrlTest, PatternsMatchExactlyTheUrlsTheRuleAccepts) {
  for (const InAppCase& c : in_app_cases()) {
    const auto url = platform::url::Url::parse(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    const std::string href = url->href();
    bool matched = false;
    for (const std::string& pattern : korvana::in_app_url_patterns(c.workspace)) {
      EXPECT_EQ(pattern.find('|'), std::string::npos) << pattern;
      EXPECT_EQ(pattern.find('{'), std::string::npos) << pattern;
      matched = matched || std::regex_search(href, std::regex(pattern, std::regex::ECMAScript));
    }
    EXPECT_EQ(matched, c.expected) << href;
  }
}


class RulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_.activate(workspace_with_hosts("login.example", std::nullopt));
    ASSERT_TRUE(shell_.handle()
                    .build_window(korvana::build_workspace_window(
                        shell_.handle(), "main", platform::AppPath{"index.html"}))
                    .has_value());
  }

  ShellApp shell_;
};

TEST_F(RulesTest, NavigationProceedsInAppAndHandsTheFourSchemesToTheDesktop) {
  struct Case {
    const char* url;
    bool proceeds;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"https://ws.example/other/path", true, {}},
      {"https://login.example/", true, {}},
      {"korvana-app://korvana.invalid/index.html", true, {}},
      {"about:blank", true, {}},
      {"blob:https://ws.example/0b1c", true, {}},
      {"not a url", true, {}},
      // A blob of another site is no page of the desktop's either.
      {"blob:https://elsewhere.example/0b1c", false, {}},
      // Handed over as the parser serialises it.
      {"HTTPS://Elsewhere.Example", false, {"https://elsewhere.example/"}},
      {"http://login.example/", false, {"http://login.example/"}},
      {"mailto:someone@example.com", false, {"mailto:someone@example.com"}},
      {"tel:+15550100", false, {"tel:+15550100"}},
      {"file:///etc/passwd", false, {}},
      {"data:text/html,hello", false, {}},
      {"ftp://files.example/", false, {}},
      {"javascript:alert(1)", false, {}},
  };
  for (const Case& c : cases) {
    shell_.control().opened_urls.clear();
    EXPECT_EQ(shell_.control().navigation("main", c.url), c.proceeds) << c.url;
    EXPECT_EQ(shell_.control().opened_urls, c.opened) << c.url;
  }
}

TEST_F(RulesTest, NavigationStaysCancelledWhenTheDesktopHasNoHandler) {
  shell_.control().fail_open = true;
  EXPECT_FALSE(shell_.control().navigation("main", "https://elsewhere.example/"));
}

TEST_F(RulesTest, NewWindowDeniesAboutBlobAndOutsideUrlsOpeningOnlyTheOutsideOnes) {
  struct Case {
    const char* url;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"about:blank", {}},
      {"blob:https://ws.example/0b1c", {}},
      {"https://elsewhere.example/a", {"https://elsewhere.example/a"}},
      {"mailto:someone@example.com", {"mailto:someone@example.com"}},
      {"data:text/html,x", {}},
      {"not a url", {}},
  };
  for (const Case& c : cases) {
    shell_.control().opened_urls.clear();
    const auto answer = shell_.control().new_window("main", c.url, {});
    EXPECT_TRUE(std::holds_alternative<platform::NewWindowDeny>(answer)) << c.url;
    EXPECT_EQ(shell_.control().opened_urls, c.opened) << c.url;
  }
  EXPECT_EQ(shell_.control().created_labels, std::vector<std::string>{"main"});
  EXPECT_EQ(shell_.state().popup_counter.load(), 0U);
}

TEST_F(RulesTest, InAppNewWindowsArePopupsNumberedInOrderWithTheRequestedGeometry) {
  const platform::NewWindowFeatures geometry{.position = platform::LogicalPosition{10, 20},
                                             .size = platform::LogicalSize{600, 400},
                                             .opener = {}};
  const auto first = shell_.control().new_window("main", "https://ws.example/call", geometry);
  ASSERT_TRUE(std::holds_alternative<platform::NewWindowCreate>(first));
  EXPECT_EQ(std::get<platform::NewWindowCreate>(first).window.label(), "w1");
  const auto& w1 = shell_.control().windows.at("w1");
  EXPECT_EQ(w1.url, "about:blank");
  EXPECT_EQ(w1.options.inner_size, (platform::LogicalSize{600, 400}));
  EXPECT_EQ(w1.options.position, (platform::LogicalPosition{10, 20}));
  EXPECT_EQ(w1.options.min_inner_size, (platform::LogicalSize{400, 500}));
  EXPECT_EQ(w1.options.opener, "main");
  EXPECT_EQ(w1.title, "Korvana Workspace");

  // Without geometry the builder's defaults stay; a popup's own request goes through the rule.
  const auto second = shell_.control().new_window("w1", "https://login.example/", {});
  ASSERT_TRUE(std::holds_alternative<platform::NewWindowCreate>(second));
  const auto& w2 = shell_.control().windows.at("w2");
  EXPECT_EQ(w2.options.inner_size, (platform::LogicalSize{1280, 820}));
  EXPECT_FALSE(w2.options.position.has_value());
  EXPECT_EQ(w2.options.opener, "w1");
  EXPECT_TRUE(shell_.control().opened_urls.empty());
}

TEST_F(RulesTest, APopupThatFailsToBuildIsDeniedAndItsNumberStaysUsed) {
  shell_.control().fail_create_window = true;
  const auto failed = shell_.control().new_window("main", "https://ws.example/a", {});
  EXPECT_TRUE(std::holds_alternative<platform::NewWindowDeny>(failed));
  EXPECT_FALSE(shell_.control().windows.contains("w1"));

  shell_.control().fail_create_window = false;
  const auto next = shell_.control().new_window("main", "https://ws.example/b", {});
  ASSERT_TRUE(std::holds_alternative<platform::NewWindowCreate>(next));
  EXPECT_EQ(std::get<platform::NewWindowCreate>(next).window.label(), "w2");
}

}  // namespace
