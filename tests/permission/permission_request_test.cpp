// A web view's permission request reaches its own window's handler through the shell, on the
// in-memory runtime.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/app/app_core.h"
#include "platform/testing/test_runtime.h"

namespace {

using platform::AppHandle;
using platform::PermissionAnswer;
using platform::PermissionKind;
using platform::testing::TestControl;
namespace kinds = platform::permission_kind;

// One call of a window's permission handler: the window label and the kind it was asked about.
struct Asked {
  std::string label;
  PermissionKind kind = 0;
  friend bool operator==(const Asked&, const Asked&) = default;
};

// "main" answers by a fixed rule and records what it was asked; "quiet" has no handler.
class PermissionRequestFixture : public ::testing::Test {
 protected:
  // Builds the app on the in-memory runtime, and the setup callback creates both windows. The
  // handler writes into this fixture, which also owns the app.
  void SetUp() override {
    platform::AppBuilder builder;
    builder.set_setup([this](AppHandle handle) -> platform::Result<void> {
      auto main = platform::WindowBuilder("main", platform::ExternalUrl{"about:blank"})
                      .on_permission_request([this](platform::Window window, PermissionKind kind) {
                        asked.push_back({window.label(), kind});
                        // Notifications are allowed and geolocation is denied; every other kind
                        // gets Default.
                        return kind == kinds::kNotifications ? PermissionAnswer::Allow
                               : kind == kinds::kGeolocation ? PermissionAnswer::Deny
                                                             : PermissionAnswer::Default;
                      });
      if (auto built = handle.build_window(main); !built) {
        return std::unexpected(built.error());
      }
      auto quiet = platform::WindowBuilder("quiet", platform::ExternalUrl{"about:blank"});
      if (auto built = handle.build_window(quiet); !built) {
        return std::unexpected(built.error());
      }
      return {};
    });
    platform::Context context;
    context.identifier = "com.example.permissions";
    auto built = std::move(builder).build(std::move(context),
                                          std::make_unique<platform::testing::TestRuntime>(control));
    ASSERT_TRUE(built.has_value()) << built.error();
    app.emplace(std::move(*built));
  }

  // Raises the requests while the loop runs, as the engine would.
  std::vector<PermissionAnswer> raise(const std::string& label, std::vector<PermissionKind> asks) {
    std::vector<PermissionAnswer> answers;
    // The step captures answers, label and asks by reference. This holds only because app->run()
    // carries out the step before raise returns.
    control->steps.emplace_back([&](TestControl& c) {
      for (const PermissionKind kind : asks) answers.push_back(c.permission_request(label, kind));
    });
    app->run();
    return answers;
  }

  std::shared_ptr<TestControl> control = std::make_shared<TestControl>();
  std::optional<platform::App> app;
  std::vector<Asked> asked;
};

// Each answer reaches the caller unchanged, and the handler sees the label of the window the
// request came from.
TEST_F(PermissionRequestFixture, TheWindowsOwnHandlerAnswers) {
  const std::vector<PermissionKind> asks{kinds::kNotifications, kinds::kGeolocation,
                                         kinds::kCamera, kinds::kUnrecognised};
  EXPECT_EQ(raise("main", asks),
            (std::vector<PermissionAnswer>{PermissionAnswer::Allow, PermissionAnswer::Deny,
                                           PermissionAnswer::Default, PermissionAnswer::Default}));
  EXPECT_EQ(asked, (std::vector<Asked>{{"main", kinds::kNotifications},
                                       {"main", kinds::kGeolocation},
                                       {"main", kinds::kCamera},
                                       {"main", kinds::kUnrecognised}}));
}

TEST_F(PermissionRequestFixture, NoHandlerOrNoWindowLeavesItToTheEngine) {
  struct Case {
    const char* label;
  };
  // A window without a handler, a label with no window, an empty label and a label differing only
  // in case all give Default. This shows that labels match exactly.
  const Case cases[] = {{"quiet"}, {"gone"}, {""}, {"Main"}};
  control->steps.emplace_back([&](TestControl& c) {
    for (const Case& one : cases) {
      EXPECT_EQ(c.permission_request(one.label, kinds::kNotifications), PermissionAnswer::Default)
          << one.label;
      // Sends the same request straight to the core, past the test runtime.
      EXPECT_EQ(app->handle().core()->on_permission_request(one.label, kinds::kNotifications),
                PermissionAnswer::Default)
          << one.label << ", asked of the shell itself";
    }
    // After "main" closes, a late request for it must also get Default rather than reach its
    // handler.
    c.close_window("main");
    EXPECT_EQ(app->handle().core()->on_permission_request("main", kinds::kNotifications),
              PermissionAnswer::Default)
        << "a request that comes after its window closed";
  });
  app->run();
  EXPECT_TRUE(asked.empty()) << "no other window's handler is asked";
}

}  // namespace
