// The deep-link facility: which command line carries a link, the links of the start, and the
// event a second start's link raises.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/deep_link/deep_link.h"
#include "platform/deep_link/link_intake.h"
#include "platform/testing/test_runtime.h"

namespace {

using platform::deep_link::intake_link;

constexpr const char* kProgram = "/usr/bin/korvana-workspace";
const std::vector<std::string> kSchemes{"korvana"};

nlohmann::json configuration() {
  return nlohmann::json::parse(R"({"desktop": {"schemes": ["korvana"]}})");
}

TEST(IntakeRuleTest, OnlyTheProgramPathAndOneLinkOfTheSchemeCarryALink) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> expected;  // the link's serialisation
  };
  const Case cases[] = {
      {"a link", {kProgram, "korvana://open?server=x"}, "korvana://open?server=x"},
      {"scheme in capitals", {kProgram, "KORVANA://open?server=x"}, "korvana://open?server=x"},
      {"no slashes after the colon", {kProgram, "korvana:inbox"}, "korvana:inbox"},
      {"the program path alone", {kProgram}, std::nullopt},
      {"nothing at all", {}, std::nullopt},
      {"--minimized", {kProgram, "--minimized"}, std::nullopt},
      {"link then --minimized", {kProgram, "korvana://chat", "--minimized"}, std::nullopt},
      {"--minimized then link", {kProgram, "--minimized", "korvana://chat"}, std::nullopt},
      {"two links", {kProgram, "korvana://a", "korvana://b"}, std::nullopt},
      {"another scheme", {kProgram, "https://example.test/"}, std::nullopt},
      {"a scheme that only starts alike", {kProgram, "korvanax://chat"}, std::nullopt},
      {"relative text", {kProgram, "chat/room"}, std::nullopt},
      {"empty argument", {kProgram, ""}, std::nullopt},
      {"not valid UTF-8", {kProgram, "korvana://chat/\xFF"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto link = intake_link(kSchemes, c.args);
    ASSERT_EQ(link.has_value(), c.expected.has_value()) << c.name;
    if (link) {
      EXPECT_EQ(link->href(), *c.expected) << c.name;
    }
  }
}

TEST(IntakeRuleTest, SchemesComeFromTheConfiguration) {
  EXPECT_EQ(platform::deep_link::configured_schemes(configuration()), kSchemes);
  EXPECT_EQ(platform::deep_link::configured_schemes(nlohmann::json()),
            std::vector<std::string>{});
  for (const char* bad : {R"([])", R"({"desktop": []})", R"({"desktop": {}})",
                          R"({"desktop": {"schemes": "korvana"}})",
                          R"({"desktop": {"schemes": [1]}})"}) {
    EXPECT_FALSE(platform::deep_link::configured_schemes(nlohmann::json::parse(bad)).has_value())
        << bad;
  }
}

TEST(IntakeRuleTest, PayloadIsAOneElementArrayOfTheSerialisation) {
  const auto link = platform::url::Url::parse("KORVANA://open?server=a%20b");
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(platform::deep_link::new_url_payload(*link), R"(["korvana://open?server=a%20b"])");
}

// An application with the deep-link facility alone, started with `args`.
struct LinkApp {
  explicit LinkApp(std::vector<std::string> args) {
    control->arguments = std::move(args);
    platform::AppBuilder builder;
    builder.add_facility(platform::deep_link::make_facility());
    platform::Context context;
    context.plugins.emplace(platform::deep_link::kFacilityName, configuration());
    auto built = std::move(builder).build(std::move(context),
                                          std::make_unique<platform::testing::TestRuntime>(control));
    EXPECT_TRUE(built.has_value());
    app.emplace(std::move(*built));
    app->handle().listen_event(std::string(platform::deep_link::kNewUrlEvent),
                               [this](const std::string& payload) { events.push_back(payload); });
  }
  [[nodiscard]] std::vector<std::string> current() const {
    std::vector<std::string> hrefs;
    if (const auto links = platform::deep_link::deep_link_current(app->handle())) {
      for (const auto& link : *links) {
        hrefs.push_back(link.href());
      }
    }
    return hrefs;
  }

  std::shared_ptr<platform::testing::TestControl> control =
      std::make_shared<platform::testing::TestControl>();
  std::optional<platform::App> app;
  std::vector<std::string> events;
};

TEST(DeepLinkFacilityTest, TheStartsLinkIsTheCurrentLink) {
  EXPECT_EQ(LinkApp({kProgram, "korvana://chat/1"}).current(),
            std::vector<std::string>{"korvana://chat/1"});
  EXPECT_EQ(LinkApp({kProgram}).current(), std::vector<std::string>{});
  EXPECT_FALSE(platform::deep_link::deep_link_current(LinkApp({kProgram}).app->handle()));
}

TEST(DeepLinkFacilityTest, SecondStartsLinksAreAnnouncedInOrderAndReplaceTheCurrentLink) {
  LinkApp linked({kProgram, "korvana://chat/1"});
  platform::deep_link::deep_link_forward_args(linked.app->handle(), {kProgram, "korvana://chat/2"});
  platform::deep_link::deep_link_forward_args(linked.app->handle(),
                                              {kProgram, "korvana://chat/3", "--minimized"});
  platform::deep_link::deep_link_forward_args(linked.app->handle(), {kProgram});
  platform::deep_link::deep_link_forward_args(linked.app->handle(), {kProgram, "KORVANA://chat/4"});
  EXPECT_EQ(linked.events,
            (std::vector<std::string>{R"(["korvana://chat/2"])", R"(["korvana://chat/4"])"}));
  EXPECT_EQ(linked.current(), std::vector<std::string>{"korvana://chat/4"});
}

}  // namespace
