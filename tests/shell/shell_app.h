// A shell on the in-memory runtime with its own temporary home, built as run_app builds it
// (managed state, access tables, setup hook, dispatcher, window-event handler) with the
// deep-link facility, which the setup hook reads, and the autostart facility, which the tray reads
// (its machine folder is in that home too), but without the other facilities.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "manifest/app_context.h"
#include "manifest/capabilities.h"
#include "manifest/permissions.h"
#include "platform/ipc/page_call.h"
#include "platform/app/app.h"
#include "platform/app/app_core.h"
#include "platform/app/asset.h"
#include "platform/autostart/autostart.h"
#include "platform/deep_link/deep_link.h"
#include "platform/testing/test_runtime.h"
#include "platform/url/url.h"
#include "src/app/app_state.h"
#include "src/app/handlers.h"
#include "src/commands/dispatch_command.h"
#include "src/setup/setup_app.h"

namespace shell_test {

inline constexpr const char* kIdentifier = "com.example.shelltest";
inline constexpr const char* kProgram = "/usr/bin/korvana-workspace";

// What the tray needs of the context: the package name and a default window icon.
inline void add_tray_needs(platform::Context& context) {
  context.package_info.name = "Korvana Workspace";
  context.default_window_icon = platform::Image{.width = 1, .height = 1, .rgba = {1, 2, 3, 4}};
}

// An answer a page would receive.
struct Answer {
  bool ok = false;
  nlohmann::ordered_json value;  // compares equal only with keys in the same order
};

// The context the program is built with, as far as these tests need it: identifier and the
// access tables.
inline platform::Context program_context() {
  platform::Context context;
  context.identifier = kIdentifier;
  context.permission_manifests = korvana::permission_manifests();
  auto table = korvana::static_access_table();
  EXPECT_TRUE(table.has_value());
  context.access_table = table.value_or(platform::acl::AccessTable{});
  context.plugins.emplace(platform::deep_link::kFacilityName, korvana::deep_link_configuration());
  add_tray_needs(context);
  return context;
}

// Tables that know no permission, so adding any capability fails.
inline platform::Context context_without_manifests() {
  platform::Context context;
  context.identifier = kIdentifier;
  add_tray_needs(context);
  return context;
}

// The Origin the engine puts on a bridge request: the URL Standard's origin, except that the
// engine gives its registered custom schemes (the local asset origin) a tuple origin too.
inline std::string engine_origin(const std::string& url) {
  const auto parsed = platform::url::Url::parse(url);
  if (!parsed) {
    return "null";
  }
  if (parsed->origin() == "null" && parsed->has_host() && !parsed->host().empty()) {
    return parsed->scheme() + "://" + parsed->host();
  }
  return parsed->origin();
}

class ShellApp {
 public:
  explicit ShellApp(std::vector<std::string> arguments = {kProgram},
                    platform::Context context = program_context())
      : control_(std::make_shared<platform::testing::TestControl>()) {
    control_->arguments = std::move(arguments);
    const std::filesystem::path& home = control_->own_folder.path();
    control_->folders = {home / "config", home / "data", home / "cache", home / "runtime",
                         home / "xdg"};

    platform::AppBuilder builder;
    builder.add_facility(platform::deep_link::make_facility());
    builder.add_facility(platform::autostart::make_facility({.args = {"--minimized"}}));
    builder.manage<korvana::AppState>();
    // The program's dispatcher, noting each call that the access check let through.
    builder
        .set_command_dispatcher(
            [dispatched = dispatched_](platform::AppHandle app, platform::Invoke& invoke) {
              dispatched->push_back(invoke.command);
              return korvana::dispatch_command(app, invoke);
            })
        .set_setup(korvana::setup_app)
        .add_window_event_handler(korvana::on_window_event);
    auto app = std::move(builder).build(std::move(context),
                                        std::make_unique<platform::testing::TestRuntime>(control_));
    if (!app) {
      ADD_FAILURE() << "build failed: " << app.error();
    } else {
      app_.emplace(std::move(*app));
    }
  }
  ShellApp(const ShellApp&) = delete;
  ShellApp& operator=(const ShellApp&) = delete;

  [[nodiscard]] platform::AppHandle handle() const { return app_->handle(); }
  [[nodiscard]] korvana::AppState& state() const { return handle().state<korvana::AppState>(); }
  [[nodiscard]] platform::testing::TestControl& control() const { return *control_; }
  [[nodiscard]] const std::filesystem::path& home() const { return control_->own_folder.path(); }
  [[nodiscard]] std::filesystem::path settings_file() const {
    return home() / "config" / kIdentifier / "settings.json";
  }

  void write_settings(const std::string& text) const {
    std::filesystem::create_directories(settings_file().parent_path());
    std::ofstream(settings_file(), std::ios::binary) << text;
  }
  [[nodiscard]] std::optional<std::string> read_settings() const {
    std::ifstream file(settings_file(), std::ios::binary);
    if (!file) {
      return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Sets the state as a setup hook with `workspace` active and saved would.
  void activate(const std::optional<korvana::Workspace>& workspace) const {
    *state().active_workspace.lock() = workspace;
    state().settings.lock()->workspace = workspace;
  }

  // Calls the dispatcher as the page bridge does; none when it did not handle the call.
  [[nodiscard]] std::optional<Answer> call(const std::string& command, platform::InvokeBody body,
                                           const std::string& window = "main") const {
    std::optional<Answer> answer;
    platform::Invoke invoke{
        .command = command,
        .body = std::move(body),
        .window_label = window,
        .webview_label = window,
        .responder = platform::Responder([&answer](bool ok, nlohmann::ordered_json value) {
          answer = Answer{ok, std::move(value)};
        }),
    };
    const bool handled = handle().core()->dispatch(invoke);
    if (!handled) {
      EXPECT_FALSE(answer.has_value()) << "an unhandled call was answered";
      return std::nullopt;
    }
    EXPECT_TRUE(answer.has_value()) << "a handled call was not answered";
    return answer;
  }

  // A page call through the bridge from the top-level page at `url`, in `window`: checked against
  // the access tables, then dispatched.
  [[nodiscard]] std::optional<Answer> page_call(const std::string& command,
                                                const std::string& window,
                                                const std::string& url,
                                                const std::string& arguments = "{}") const {
    std::optional<Answer> answer;
    handle().core()->on_page_call(
        platform::ipc::BridgeRequest{.method = "POST",
                                     .path = "/json/" + command,
                                     .origin = engine_origin(url),
                                     .window_label = window,
                                     .webview_label = window,
                                     .body = {arguments.begin(), arguments.end()},
                                     .top_level_url = url},
        [&answer](bool ok, nlohmann::ordered_json value) { answer = Answer{ok, std::move(value)}; });
    return answer;
  }

  // Whether the access tables let `command` through from the page at `url` in `window`.
  [[nodiscard]] bool admits(const std::string& command, const std::string& window,
                            const std::string& url) const {
    dispatched_->clear();
    (void)page_call(command, window, url);
    return *dispatched_ == std::vector<std::string>{command};
  }

 private:
  std::shared_ptr<platform::testing::TestControl> control_;
  std::shared_ptr<std::vector<std::string>> dispatched_ = std::make_shared<std::vector<std::string>>();
  std::optional<platform::App> app_;
};

}  // namespace shell_test
