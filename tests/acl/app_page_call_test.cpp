// Page calls through the shell: the access tables the application is built with, the capability
// added at run time, and the dispatcher reached only by admitted calls.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manifest/app_context.h"
#include "manifest/capabilities.h"
#include "manifest/permissions.h"
#include "platform/app/app.h"
#include "platform/testing/test_runtime.h"

namespace {

using platform::testing::TestControl;
using platform::testing::TestRuntime;

std::vector<std::uint8_t> json_body(std::string_view text) { return {text.begin(), text.end()}; }

platform::ipc::BridgeRequest call(std::string command, std::string origin, std::string label,
                                  std::string_view body = "{}") {
  return {.method = "POST",
          .path = "/json/" + std::move(command),
          .origin = std::move(origin),
          .window_label = label,
          .webview_label = label,
          .body = json_body(body)};
}

// An application built with the program's own access tables; its dispatcher answers every call
// with the command's name, unless told to leave calls unhandled.
class ShellPageCalls : public testing::Test {
 protected:
  void SetUp() override {
    platform::Context context;
    context.identifier = "com.example.test";
    context.permission_manifests = korvana::permission_manifests();
    auto table = korvana::static_access_table();
    ASSERT_TRUE(table.has_value()) << table.error();
    context.access_table = std::move(*table);

    platform::AppBuilder builder;
    builder.set_command_dispatcher([this](platform::AppHandle, platform::Invoke& invoke) {
      dispatched.push_back(invoke.command);
      if (!handle_calls) return false;
      invoke.responder.resolve(invoke.command);
      return true;
    });
    auto built = std::move(builder).build(std::move(context), std::make_unique<TestRuntime>(control));
    ASSERT_TRUE(built.has_value()) << built.error();
    app.emplace(std::move(*built));
  }

  std::shared_ptr<TestControl> control = std::make_shared<TestControl>();
  std::optional<platform::App> app;
  std::vector<std::string> dispatched;
  bool handle_calls = true;
};

constexpr const char* kLauncher = "korvana-app://korvana.invalid";
constexpr const char* kWorkspace = "http://localhost:8080";

TEST_F(ShellPageCalls, OnlyAdmittedCallsReachTheDispatcher) {
  struct Case {
    platform::ipc::BridgeRequest request;
    bool admitted;
  };
  const std::vector<Case> before{
      {call("get_launch", kLauncher, "main"), true},
      {call("set_workspace", kLauncher, "main", R"({"origin":"http://localhost:8080"})"), true},
      {call("get_launch", kLauncher, "w1"), false},
      {call("notify", kWorkspace, "main", R"({"id":1,"title":"","body":""})"), false},
      {call("plugin%3Aautostart%7Cenable", kLauncher, "main"), false},
  };
  for (const Case& c : before) {
    dispatched.clear();
    const auto answer = control->page_call(c.request);
    ASSERT_TRUE(answer.has_value()) << c.request.path;
    EXPECT_EQ(answer->first, c.admitted) << c.request.path << " " << answer->second;
    EXPECT_EQ(dispatched.size(), c.admitted ? 1u : 0u) << c.request.path;
  }
  EXPECT_EQ(control->page_call(call("notify", kWorkspace, "main"))->second, "Command notify not allowed by ACL");

  // The setup hook's grant for the workspace: from then on its pages may notify, in any window.
  ASSERT_TRUE(app->handle().add_runtime_capability(korvana::remote_workspace_capability(kWorkspace)));
  for (const char* window : {"main", "w1"}) {
    dispatched.clear();
    const auto answer = control->page_call(call("notify", kWorkspace, window, R"({"id":1,"title":"","body":""})"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->first) << window << " " << answer->second;
    EXPECT_EQ(dispatched, std::vector<std::string>{"notify"});
  }
  EXPECT_FALSE(control->page_call(call("notify", "http://localhost:8081", "main"))->first);
  EXPECT_FALSE(control->page_call(call("get_launch", kWorkspace, "main"))->first);
}

TEST_F(ShellPageCalls, UnresolvableCapabilityIsAnError) {
  auto capability = korvana::remote_workspace_capability(kWorkspace);
  capability.permissions = {"opener:allow-nothing"};
  EXPECT_FALSE(app->handle().add_runtime_capability(capability).has_value());
}

TEST_F(ShellPageCalls, AdmittedCallTheDispatcherDoesNotHandleIsStillAnswered) {
  handle_calls = false;
  const auto answer = control->page_call(call("get_launch", kLauncher, "main"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->first);
  EXPECT_EQ(answer->second, "Command get_launch not allowed by ACL");
}

TEST(GeneratedContext, CarriesTheManifestsAndTheLauncherTable) {
  const platform::Context context = korvana::generate_context({});
  EXPECT_EQ(context.permission_manifests, korvana::permission_manifests());
  const auto table = korvana::static_access_table();
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(context.access_table, *table);
  EXPECT_EQ(context.capabilities, std::vector<std::string>{"local-launcher"});
}

}  // namespace
