// The shell's lifecycle on the in-memory runtime: build, Ready, exit requests, exit event,
// restart and the end of the last window.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/app.h"
#include "platform/app/exit_codes.h"
#include "platform/testing/test_runtime.h"

namespace {

using platform::AppBuilder;
using platform::AppHandle;
using platform::testing::TestControl;
using platform::testing::TestRuntime;

// The minimal context sets only the identifier, which becomes the name of each data folder.
platform::Context test_context() {
  platform::Context context;
  context.identifier = "com.example.test";
  return context;
}

// Opens a blank window titled "T". Later tests compare titles against "T" to see which window a
// handler changed.
platform::WindowBuilder window(const std::string& label) {
  return platform::WindowBuilder(label, platform::ExternalUrl{"about:blank"}).title("T");
}

// A builder whose setup hook opens the given windows.
AppBuilder builder_opening(std::vector<std::string> labels) {
  AppBuilder builder;
  // The setup hook builds the labelled windows in order and returns the first build error, so a
  // duplicate or refused window fails setup.
  builder.set_setup([labels](AppHandle app) -> platform::Result<void> {
    for (const auto& label : labels) {
      if (auto built = app.build_window(window(label)); !built) {
        return std::unexpected(built.error());
      }
    }
    return {};
  });
  return builder;
}

// Used only where building must succeed; tests of failing builds call build directly and check the
// error.
platform::App build(AppBuilder builder, const std::shared_ptr<TestControl>& control) {
  auto app = std::move(builder).build(test_context(), std::make_unique<TestRuntime>(control));
  EXPECT_TRUE(app.has_value());
  return std::move(*app);
}

// A facility that writes what happens to it into a shared trace.
platform::Facility tracing_facility(const std::string& name, std::vector<std::string>& trace) {
  // Each hook appends to trace, which is captured by reference and must outlive the app's last
  // release call. Initialize records the current window count, so tests can see whether setup has
  // already opened windows.
  return platform::Facility{
      .name = name,
      .initialize = [name, &trace](AppHandle app, const nlohmann::json&) -> platform::Result<void> {
        trace.push_back(name + " init, windows=" + std::to_string(app.windows().size()));
        return {};
      },
      .on_event = {},
      .on_exit = [name, &trace](AppHandle) { trace.push_back(name + " exit"); },
      .release = [name, &trace] { trace.push_back(name + " release"); },
      .on_window_created = {},
  };
}

// A repeated name replaces the earlier facility in its original slot instead of moving it to the
// end. For example, a,b,c,b,b keeps a,b,c.
TEST(AppBuilderTest, FacilitiesKeepRegistrationOrderAndSameNameReplacesInPlace) {
  struct Case {
    std::vector<std::string> added;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, {"a", "b", "c"}},
      {{"c", "a", "b"}, {"c", "a", "b"}},
      {{"a", "b", "a"}, {"a", "b"}},
      {{"a", "b", "c", "b", "b"}, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    AppBuilder builder;
    for (std::size_t i = 0; i < c.added.size(); ++i) {
      builder.add_facility(platform::Facility{.name = c.added[i],
                                              .initialize = {},
                                              .on_event = {},
                                              .on_exit = {},
                                              .release = {},
                                              .on_window_created = {}});
    }
    std::vector<std::string> names;
    for (const auto& facility : builder.facilities()) {
      names.push_back(facility.name);
    }
    EXPECT_EQ(names, c.expected);
  }
}

// The replacement keeps the first facility's position, but only its own hooks remain: the trace
// holds just "replacement", not the original's init line.
TEST(AppBuilderTest, ReplacedFacilityIsTheOneInitialised) {
  std::vector<std::string> trace;
  AppBuilder builder;
  builder.add_facility(tracing_facility("x", trace));
  auto replacement = tracing_facility("x", trace);
  replacement.initialize = [&trace](AppHandle, const nlohmann::json&) -> platform::Result<void> {
    trace.emplace_back("replacement");
    return {};
  };
  builder.add_facility(std::move(replacement));
  auto control = std::make_shared<TestControl>();
  (void)build(std::move(builder), control);
  EXPECT_EQ(trace, std::vector<std::string>{"replacement"});
}

// Managing a second value of a type already managed ends the process with the fatal status and a
// message naming the type. The threadsafe style runs the death test in a re-executed child.
TEST(AppBuilderDeathTest, SecondStateOfTheSameTypeIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Counter {
    int value = 0;
  };
  EXPECT_EXIT(
      {
        AppBuilder builder;
        builder.manage<Counter>();
        builder.manage<Counter>(Counter{2});
      },
      ::testing::ExitedWithCode(platform::kFatalExitStatus),
      "^state for type '\\(anonymous namespace\\)::.*Counter' is already being managed\n$");
}

// manage returns the builder, so calls chain; state<T>() finds each value by its type.
TEST(AppBuilderTest, StatesOfDifferentTypesAreKeptApart) {
  AppBuilder builder;
  builder.manage<int>(4).manage<std::string>("text");
  auto control = std::make_shared<TestControl>();
  platform::App app = build(std::move(builder), control);
  EXPECT_EQ(app.handle().state<int>(), 4);
  EXPECT_EQ(app.handle().state<std::string>(), "text");
}

// During build, facilities initialise in registration order and each sees zero windows. Each
// receives its own entry from context.plugins as configuration. No window exists after build even
// though the setup hook opens "main", so setup runs later, in run.
TEST(AppBuildTest, FacilitiesInitialiseInOrderBeforeAnyWindowWithTheirConfiguration) {
  std::vector<std::string> trace;
  AppBuilder builder = builder_opening({"main"});
  builder.add_facility(tracing_facility("first", trace));
  nlohmann::json seen_config;
  builder.add_facility(platform::Facility{
      .name = "configured",
      .initialize = [&](AppHandle, const nlohmann::json& config) -> platform::Result<void> {
        seen_config = config;
        trace.emplace_back("configured init");
        return {};
      },
      .on_event = {},
      .on_exit = {},
      .release = {},
      .on_window_created = {}});
  builder.add_facility(tracing_facility("last", trace));
  platform::Context context = test_context();
  context.plugins["configured"] = {{"k", 1}};
  auto control = std::make_shared<TestControl>();
  auto app = std::move(builder).build(std::move(context), std::make_unique<TestRuntime>(control));
  ASSERT_TRUE(app.has_value());
  EXPECT_EQ(trace, (std::vector<std::string>{"first init, windows=0", "configured init",
                                             "last init, windows=0"}));
  EXPECT_EQ(seen_config, (nlohmann::json{{"k", 1}}));
  EXPECT_TRUE(control->windows.empty());
}

// The first failing initialize stops build: its text appears in the build error, and later
// facilities never initialise.
TEST(AppBuildTest, FacilityErrorFailsTheBuildAndStopsLaterFacilities) {
  std::vector<std::string> trace;
  AppBuilder builder;
  builder.add_facility(tracing_facility("first", trace));
  builder.add_facility(platform::Facility{
      .name = "broken",
      .initialize = [](AppHandle, const nlohmann::json&) -> platform::Result<void> {
        return std::unexpected(std::string("lock refused"));
      },
      .on_event = {},
      .on_exit = {},
      .release = {},
      .on_window_created = {}});
  builder.add_facility(tracing_facility("never", trace));
  auto control = std::make_shared<TestControl>();
  auto app = std::move(builder).build(test_context(), std::make_unique<TestRuntime>(control));
  ASSERT_FALSE(app.has_value());
  EXPECT_NE(app.error().find("lock refused"), std::string::npos);
  EXPECT_EQ(trace, std::vector<std::string>{"first init, windows=0"});
}

// Each folder from the runtime gets the context identifier appended, so "/h/data" becomes
// "/h/data/com.example.test". config_dir follows the same rule.
TEST(AppBuildTest, RuntimeGetsDataFoldersNamedAfterTheIdentifier) {
  auto control = std::make_shared<TestControl>();
  control->folders = {"/h/config", "/h/data", "/h/cache", "/h/runtime"};
  platform::App app = build(AppBuilder{}, control);
  ASSERT_TRUE(control->config.has_value());
  EXPECT_EQ(control->config->website_data_dir, "/h/data/com.example.test");
  EXPECT_EQ(control->config->cache_dir, "/h/cache/com.example.test");
  EXPECT_EQ(app.handle().config_dir().value(), "/h/config/com.example.test");
}

// Without a handler of its own the app answers its origin from the context's compiled-in files,
// through the asset origin's lookup (query cut, the page as the fallback).
TEST(AppBuildTest, AssetOriginAnswersFromTheContextAssets) {
  auto control = std::make_shared<TestControl>();
  platform::Context context = test_context();
  context.assets = [](std::string_view path) -> std::optional<std::vector<std::uint8_t>> {
    if (path == "/index.html") {
      return std::vector<std::uint8_t>{'<', 'p', '>'};
    }
    return std::nullopt;
  };
  auto app = AppBuilder{}.build(std::move(context), std::make_unique<TestRuntime>(control));
  ASSERT_TRUE(app.has_value());
  // The query is cut, so "/index.html?setup=1" finds the page, while "/" and an unknown path fall
  // back to the same page. Every answer carries one Access-Control-Allow-Origin header naming the
  // app's own origin.
  for (const char* path : {"/index.html", "/index.html?setup=1", "/", "/missing.js"}) {
    const auto answer = control->asset_request(path);
    EXPECT_EQ(answer.status, 200) << path;
    EXPECT_EQ(answer.body, (std::vector<std::uint8_t>{'<', 'p', '>'})) << path;
    EXPECT_EQ(answer.headers, (std::vector<std::pair<std::string, std::string>>{
                                  {"Access-Control-Allow-Origin", "korvana-app://korvana.invalid"}}))
        << path;
  }
}

// With no asset source in the context, any asset request is answered with status 500.
TEST(AppBuildTest, AssetOriginWithoutFilesAnswersServerError) {
  auto control = std::make_shared<TestControl>();
  platform::App app = build(AppBuilder{}, control);
  EXPECT_EQ(control->asset_request("/index.html").status, 500);
}

// run first calls the setup hook once, then delivers Ready to facilities, then runs the queued
// steps. The first step writes to control's own trace, so it is absent from this trace; the second
// adds "step".
TEST(AppRunTest, SetupHookRunsOnceOnTheFirstTurnThenFacilitiesSeeReady) {
  std::vector<std::string> trace;
  AppBuilder builder;
  builder.set_setup([&trace](AppHandle) -> platform::Result<void> {
    trace.emplace_back("setup");
    return {};
  });
  builder.add_facility(platform::Facility{
      .name = "f",
      .initialize = {},
      .on_event = [&trace](AppHandle, const platform::RunEvent& event) {
        if (std::holds_alternative<platform::Ready>(event)) {
          trace.emplace_back("facility ready");
        }
      },
      .on_exit = {},
      .release = {},
      .on_window_created = {}});
  auto control = std::make_shared<TestControl>();
  control->steps.emplace_back([](TestControl& c) { c.trace.emplace_back("step"); });
  control->steps.emplace_back([&trace](TestControl&) { trace.emplace_back("step"); });
  platform::App app = build(std::move(builder), control);
  // This step is queued after build because it needs the built app's handle. It runs after the two
  // earlier steps and ends the loop.
  control->steps.emplace_back([app = app.handle()](TestControl&) { app.exit(0); });
  app.run();
  EXPECT_EQ(trace, (std::vector<std::string>{"setup", "facility ready", "step"}));
}

// A setup error ends the process with the fatal status and a message that wraps the hook's own
// text.
TEST(AppRunDeathTest, SetupErrorIsFatalWithTheHookMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const platform::testing::TempFolderScope child_folders;
  EXPECT_EXIT(
      {
        AppBuilder builder;
        builder.set_setup([](AppHandle) -> platform::Result<void> {
          return std::unexpected(std::string("no window"));
        });
        auto control = std::make_shared<TestControl>();
        auto app = std::move(builder).build(test_context(), std::make_unique<TestRuntime>(control));
        app->run();
      },
      ::testing::ExitedWithCode(platform::kFatalExitStatus),
      "^Failed to setup app: error encountered during setup hook: no window\n$");
}

// Describes one ending: the windows setup opens, an action run as a loop step, the executable path
// the runtime reports (nullopt when unknown), whether spawning fails, the expected final code, and
// the argument list of each spawned process.
struct ExitCase {
  const char* name;
  std::vector<std::string> windows;
  std::function<void(AppHandle, TestControl&)> action;
  std::optional<std::filesystem::path> executable;
  bool spawn_fails;
  int expected_code;
  std::vector<std::vector<std::string>> expected_spawns;  // argument lists
};

// Prints a failing parameter as its case name in gtest output.
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitCodeTest : public ::testing::TestWithParam<ExitCase> {};

// The runtime's arguments begin with the program path. On restart, only the arguments after it are
// expected to be passed to the respawned executable.
TEST_P(ExitCodeTest, ProcessEndsWithTheExpectedCode) {
  const ExitCase& c = GetParam();
  auto control = std::make_shared<TestControl>();
  control->arguments = {"/opt/k/korvana-workspace", "--minimized", "korvana://open?server=x"};
  control->executable_path = c.executable;
  control->fail_spawn = c.spawn_fails;
  platform::App app = build(builder_opening(c.windows), control);
  // The action receives the handle, to request exit or restart, and the control, to close a window
  // as a user would.
  control->steps.emplace_back(
      [&c, handle = app.handle()](TestControl& ctl) { c.action(handle, ctl); });
  app.run();
  EXPECT_EQ(control->terminated_with, c.expected_code);
  std::vector<std::vector<std::string>> spawns;
  for (const auto& spawn : control->spawned) {
    EXPECT_EQ(spawn.program, *c.executable);
    spawns.push_back(spawn.args);
  }
  EXPECT_EQ(spawns, c.expected_spawns);
}

// The first exit request wins (5, not 6), and closing the last window ends with 0. Restart always
// ends with 0: it spawns the executable with the remaining arguments, and spawns nothing when the
// executable is unknown or spawning fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitCodeTest,
    ::testing::Values(
        ExitCase{"exit_zero", {"main"}, [](AppHandle app, TestControl&) { app.exit(0); },
                 "/opt/k/korvana-workspace", false, 0, {}},
        ExitCase{"exit_with_code", {"main"}, [](AppHandle app, TestControl&) { app.exit(3); },
                 "/opt/k/korvana-workspace", false, 3, {}},
        ExitCase{"first_request_wins", {"main"},
                 [](AppHandle app, TestControl&) {
                   app.exit(5);
                   app.exit(6);
                 },
                 "/opt/k/korvana-workspace", false, 5, {}},
        ExitCase{"last_window_closed", {"main"},
                 [](AppHandle, TestControl& ctl) { ctl.close_window("main"); },
                 "/opt/k/korvana-workspace", false, 0, {}},
        ExitCase{"restart_repeats_arguments_less_program", {"main"},
                 [](AppHandle app, TestControl&) { app.restart(); },
                 "/opt/k/korvana-workspace", false, 0,
                 {{"--minimized", "korvana://open?server=x"}}},
        ExitCase{"restart_without_executable_starts_nothing", {"main"},
                 [](AppHandle app, TestControl&) { app.restart(); }, std::nullopt, false, 0, {}},
        ExitCase{"restart_spawn_failure_still_exits_zero", {"main"},
                 [](AppHandle app, TestControl&) { app.restart(); },
                 "/opt/k/korvana-workspace", true, 0, {}}),
    [](const ::testing::TestParamInfo<ExitCase>& param_info) {
      // The case name becomes the test name suffix, so each must contain only letters, digits and
      // underscores.
      return std::string(param_info.param.name);
    });

// Restart asks the loop to stop with kRestartExitCode, not 0. The process still terminates with 0
// afterwards, as the table above shows.
TEST(AppRunTest, RestartStopsTheLoopWithTheReservedCode) {
  auto control = std::make_shared<TestControl>();
  platform::App app = build(builder_opening({"main"}), control);
  control->steps.emplace_back([handle = app.handle()](TestControl&) { handle.restart(); });
  app.run();
  EXPECT_EQ(control->stop_requests, std::vector<int>{platform::kRestartExitCode});
  EXPECT_EQ(platform::kRestartExitCode, 2147483647);
}

// After exit(4), the window stays open until clean-up. Exit hooks run in registration order, then
// the run callback sees Exit with one window left, then each facility's release. Finally the
// runtime releases windows and terminates with 4.
TEST(AppRunTest, ExitEventRunsExitHandlersThenCallbackThenCleanUpThenEnds) {
  std::vector<std::string> trace;
  AppBuilder builder = builder_opening({"main"});
  builder.add_facility(tracing_facility("a", trace));
  builder.add_facility(tracing_facility("b", trace));
  auto control = std::make_shared<TestControl>();
  platform::App app = build(std::move(builder), control);
  // Drops the init lines so that only the exit sequence is compared.
  trace.clear();
  control->steps.emplace_back([handle = app.handle(), &trace, &control](TestControl&) {
    handle.exit(4);
    trace.push_back("windows open after request: " + std::to_string(control->windows.size()));
  });
  app.run([&trace, &control](AppHandle, const platform::RunEvent& event) {
    if (std::holds_alternative<platform::Exit>(event)) {
      trace.push_back("callback exit, windows=" + std::to_string(control->windows.size()));
    }
  });
  EXPECT_EQ(trace, (std::vector<std::string>{"windows open after request: 1", "a exit", "b exit",
                                             "callback exit, windows=1", "a release",
                                             "b release"}));
  const auto& t = control->trace;
  ASSERT_GE(t.size(), 2U);
  EXPECT_EQ(t[t.size() - 2], "release-windows");
  EXPECT_EQ(t.back(), "terminate 4");
}

TEST(AppRunTest, RestartHappensAfterTheCleanUp) {
  auto control = std::make_shared<TestControl>();
  platform::App app = build(builder_opening({"main"}), control);
  control->steps.emplace_back([handle = app.handle()](TestControl&) { handle.restart(); });
  app.run();
  const std::vector<std::string> tail(control->trace.end() - 3, control->trace.end());
  // The spawn comes after windows are released and just before the process ends with 0.
  EXPECT_EQ(tail, (std::vector<std::string>{"release-windows", "spawn", "terminate 0"}));
}

// Before run there is no loop to take the request, so it is carried out at once. Exit hooks are
// skipped and release hooks run, then the process ends: exit gives code 9 and no spawn, restart
// gives 0 and one spawn.
TEST(AppRunTest, UndeliverableExitCleansUpAndEndsAtOnceWithoutExitHandlers) {
  struct Case {
    bool restart;
    int expected_code;
    std::size_t expected_spawns;
  };
  for (const Case c : {Case{false, 9, 0}, Case{true, 0, 1}}) {
    std::vector<std::string> trace;
    AppBuilder builder;
    builder.add_facility(tracing_facility("a", trace));
    auto control = std::make_shared<TestControl>();
    platform::App app = build(std::move(builder), control);
    trace.clear();
    // No loop runs yet, so nothing can take the request.
    if (c.restart) {
      app.handle().restart();
    } else {
      app.handle().exit(c.expected_code);
    }
    EXPECT_EQ(trace, std::vector<std::string>{"a release"});
    EXPECT_TRUE(control->windows_released);
    EXPECT_EQ(control->terminated_with, c.expected_code);
    EXPECT_EQ(control->spawned.size(), c.expected_spawns);
  }
}

// a's exit hook calls exit(8) while exit(2) is being handled. That request is carried out
// immediately, so b's exit hook never runs and the process ends with 8, not 2.
TEST(AppRunTest, ExitRequestedFromAnExitHandlerEndsOnceWithTheFirstCode) {
  std::vector<std::string> trace;
  AppBuilder builder = builder_opening({"main"});
  auto facility = tracing_facility("a", trace);
  facility.on_exit = [&trace](AppHandle app) {
    trace.emplace_back("a exit");
    app.exit(8);
  };
  builder.add_facility(std::move(facility));
  builder.add_facility(tracing_facility("b", trace));
  auto control = std::make_shared<TestControl>();
  platform::App app = build(std::move(builder), control);
  trace.clear();
  control->steps.emplace_back([handle = app.handle()](TestControl&) { handle.exit(2); });
  app.run();
  // The second request cannot reach a loop: it cleans up and ends at once; nothing runs after.
  EXPECT_EQ(trace, (std::vector<std::string>{"a exit", "a release", "b release"}));
  // Only the end points are compared: windows are released once, and there is a single
  // termination.
  std::vector<std::string> ends;
  for (const auto& point : control->trace) {
    if (point.starts_with("terminate") || point == "release-windows") {
      ends.push_back(point);
    }
  }
  EXPECT_EQ(ends, (std::vector<std::string>{"release-windows", "terminate 8"}));
}

// The app keeps running until its last window closes. After main closes, w1 keeps it alive with no
// stop request; closing w1 asks to stop with 0.
TEST(AppRunTest, ClosingMainWithAPopupOpenKeepsRunningUntilThePopupCloses) {
  auto control = std::make_shared<TestControl>();
  platform::App app = build(builder_opening({"main", "w1"}), control);
  control->steps.emplace_back([](TestControl& c) { c.close_window("main"); });
  control->steps.emplace_back([](TestControl& c) {
    EXPECT_TRUE(c.stop_requests.empty());
    EXPECT_EQ(c.windows.size(), 1U);
    c.close_window("w1");
  });
  app.run();
  EXPECT_EQ(control->stop_requests, std::vector<int>{0});
  EXPECT_EQ(control->terminated_with, 0);
}

// Calling prevent_close on CloseRequested keeps the window. The handler hides it instead, so no
// stop is requested and terminated_with stays at kNoStop.
TEST(AppRunTest, WindowEventHandlerCanPreventAClose) {
  AppBuilder builder = builder_opening({"main"});
  std::vector<std::string> seen;
  builder.add_window_event_handler([&seen](platform::Window w, platform::WindowEvent& event) {
    if (auto* close = std::get_if<platform::CloseRequested>(&event)) {
      seen.push_back("close " + w.label());
      close->prevent_close();
      (void)w.hide();
    }
  });
  auto control = std::make_shared<TestControl>();
  platform::App app = build(std::move(builder), control);
  control->steps.emplace_back([](TestControl& c) { c.close_window("main"); });
  control->steps.emplace_back([](TestControl& c) {
    ASSERT_TRUE(c.windows.contains("main"));
    EXPECT_FALSE(c.windows.at("main").visible);
    EXPECT_TRUE(c.stop_requests.empty());
  });
  app.run();
  EXPECT_EQ(seen, std::vector<std::string>{"close main"});
  EXPECT_EQ(control->terminated_with, TestControl::kNoStop);
}

// A window event goes first to facilities' on_event, then to window event handlers, then to the
// run callback, all before the step continues. An event for an unknown label reaches none of them.
TEST(AppWindowTest, WindowEventsReachFacilitiesThenHandlersThenTheCallback) {
  std::vector<std::string> seen;
  AppBuilder builder = builder_opening({"main", "w1"});
  builder.add_facility(platform::Facility{
      .name = "store",
      .initialize = {},
      .on_event = [&seen](AppHandle, const platform::RunEvent& event) {
        if (const auto* window_event = std::get_if<platform::WindowEventRun>(&event)) {
          if (const auto* moved = std::get_if<platform::Moved>(&window_event->event)) {
            seen.push_back("facility " + window_event->label + " " + std::to_string(moved->x));
          }
        }
      },
      .on_exit = {},
      .release = {},
      .on_window_created = {}});
  builder.add_window_event_handler([&seen](platform::Window w, platform::WindowEvent& event) {
    if (std::holds_alternative<platform::Moved>(event)) {
      seen.push_back("handler " + w.label());
    }
  });
  auto control = std::make_shared<TestControl>();
  platform::App app = build(std::move(builder), control);
  control->steps.emplace_back([&seen](TestControl& c) {
    c.window_event("w1", platform::Moved{7, 9});
    c.window_event("gone", platform::Moved{1, 1});  // no such window: nobody hears of it
    seen.emplace_back("done");
  });
  app.run([&seen](AppHandle, const platform::RunEvent& event) {
    if (std::holds_alternative<platform::WindowEventRun>(event)) {
      seen.emplace_back("callback");
    }
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"facility w1 7", "handler w1", "callback", "done"}));
}

// A facility sees each window inside its creation, made by the runtime and open but not yet
// shown, so that it can place it first; a window that could not be made is not shown to it.
TEST(AppWindowTest, FacilitiesSeeEachWindowInsideItsCreation) {
  auto control = std::make_shared<TestControl>();
  std::vector<std::string> seen;
  AppBuilder builder;
  builder.add_facility(platform::Facility{
      .name = "watcher",
      .initialize = {},
      .on_event = {},
      .on_exit = {},
      .release = {},
      .on_window_created = [&](AppHandle app, const platform::Window& created) {
        seen.push_back(created.label() + (app.get_window(created.label()) ? " open" : " missing") +
                       (control->windows.contains(created.label()) ? " made" : " unmade") +
                       (created.is_visible().value_or(true) ? " shown" : " hidden"));
      }});
  platform::App app = build(std::move(builder), control);
  ASSERT_TRUE(app.handle().build_window(window("main")).has_value());
  ASSERT_TRUE(app.handle().build_window(window("w1")).has_value());
  control->fail_create_window = true;
  EXPECT_FALSE(app.handle().build_window(window("w2")).has_value());
  // w2 is missing because a window the runtime could not make never reaches on_window_created.
  EXPECT_EQ(seen, (std::vector<std::string>{"main open made hidden", "w1 open made hidden"}));
  // Once creation completes after the hook, main becomes visible, because the builder did not ask
  // for it to stay hidden.
  EXPECT_TRUE(control->windows.at("main").visible);
}

TEST(AppWindowTest, DuplicateLabelIsRefusedAndKeepsTheFirstWindow) {
  auto control = std::make_shared<TestControl>();
  platform::App app = build(AppBuilder{}, control);
  ASSERT_TRUE(app.handle().build_window(window("main")).has_value());
  // A second window with the same label is refused before the runtime is asked to make it, so only
  // one creation is recorded.
  EXPECT_FALSE(app.handle().build_window(window("main")).has_value());
  EXPECT_EQ(control->created_labels, std::vector<std::string>{"main"});
}

TEST(AppWindowTest, BuilderValuesReachTheRuntime) {
  auto control = std::make_shared<TestControl>();
  platform::App app = build(AppBuilder{}, control);
  const auto builder = platform::WindowBuilder("main", platform::AppPath{"index.html"})
                           .title("Title")
                           .inner_size(1280, 820)
                           .min_inner_size(400, 500)
                           .visible(false)
                           .initialization_script("window.x = 1;");
  ASSERT_TRUE(app.handle().build_window(builder).has_value());
  const auto& created = control->windows.at("main");
  // AppPath is resolved against the app's own origin, and the other builder options reach the
  // runtime unchanged.
  EXPECT_EQ(created.url, "korvana-app://korvana.invalid/index.html");
  EXPECT_EQ(created.title, "Title");
  EXPECT_EQ(created.options.inner_size, (platform::LogicalSize{1280, 820}));
  EXPECT_EQ(created.options.min_inner_size, (platform::LogicalSize{400, 500}));
  EXPECT_FALSE(created.visible);
  EXPECT_EQ(created.options.initialization_scripts, std::vector<std::string>{"window.x = 1;"});
}

// Each web-view handler fires only for the window it was attached to. Only main's title handler
// runs, so w1 keeps its title "T".
TEST(AppWindowTest, WebViewEventsReachTheirOwnWindowsHandlers) {
  auto control = std::make_shared<TestControl>();
  platform::App app = build(AppBuilder{}, control);
  std::vector<std::string> seen;
  auto make = [&seen](const std::string& label) {
    return window(label)
        .on_page_load([&seen](platform::Window w, const platform::PageLoad& load) {
          seen.push_back(w.label() + (load.event == platform::PageLoadEvent::Started ? " started "
                                                                                      : " finished ") +
                         load.url);
        })
        .on_document_title_changed([&seen](platform::Window w, const std::string& title) {
          seen.push_back(w.label() + " title " + title);
          (void)w.set_title(title);
        });
  };
  ASSERT_TRUE(app.handle().build_window(make("main")).has_value());
  ASSERT_TRUE(app.handle().build_window(make("w1")).has_value());
  control->page_load("w1", "https://a.test/", platform::PageLoadEvent::Started);
  control->page_load("main", "https://b.test/", platform::PageLoadEvent::Finished);
  control->title_changed("main", "(2) Inbox");
  EXPECT_EQ(seen, (std::vector<std::string>{"w1 started https://a.test/",
                                            "main finished https://b.test/",
                                            "main title (2) Inbox"}));
  EXPECT_EQ(control->windows.at("main").title, "(2) Inbox");
  EXPECT_EQ(control->windows.at("w1").title, "T");
}

// A web-view handler that closes its own window must finish on a live copy of itself: its
// captures are checked right after the close.
TEST(AppWindowTest, HandlerThatClosesItsOwnWindowKeepsItsCapturesAlive) {
  using Body = std::function<void()>;
  struct Case {
    std::string name;
    std::function<platform::WindowBuilder(platform::WindowBuilder, Body)> attach;
    std::function<void(TestControl&)> raise;
  };
  const std::vector<Case> cases{
      {"navigation",
       [](platform::WindowBuilder w, Body body) {
         return w.on_navigation([body](const std::string&) {
           body();
           return true;
         });
       },
       [](TestControl& c) { (void)c.navigation("main", "https://a.test/"); }},
      {"page load",
       [](platform::WindowBuilder w, Body body) {
         return w.on_page_load([body](platform::Window, const platform::PageLoad&) { body(); });
       },
       [](TestControl& c) { c.page_load("main", "https://a.test/", platform::PageLoadEvent::Started); }},
      {"title",
       [](platform::WindowBuilder w, Body body) {
         return w.on_document_title_changed([body](platform::Window, const std::string&) { body(); });
       },
       [](TestControl& c) { c.title_changed("main", "Inbox"); }},
      {"permission",
       [](platform::WindowBuilder w, Body body) {
         return w.on_permission_request([body](platform::Window, platform::PermissionKind) {
           body();
           return platform::PermissionAnswer::Deny;
         });
       },
       [](TestControl& c) { (void)c.permission_request("main", platform::permission_kind::kGeolocation); }},
  };
  // token is owned only by the captured body. If closing the window destroyed the running handler
  // and its copy of body, watch would expire before alive_after_close is set.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    auto control = std::make_shared<TestControl>();
    platform::App app = build(AppBuilder{}, control);
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = token;
    bool alive_after_close = false;
    Body body = [token = std::move(token), &watch, &alive_after_close, handle = app.handle()] {
      auto self = handle.get_window("main");
      ASSERT_TRUE(self.has_value());
      ASSERT_TRUE(self->close().has_value());
      alive_after_close = !watch.expired();
    };
    ASSERT_TRUE(app.handle().build_window(test.attach(window("main"), std::move(body))).has_value());
    // A second window means that closing main does not close the app's last window.
    ASSERT_TRUE(app.handle().build_window(window("other")).has_value());
    test.raise(*control);
    EXPECT_FALSE(app.handle().get_window("main").has_value());
    EXPECT_TRUE(alive_after_close);
  }
}

// A Window handle kept after its window closed returns an error for each operation, and get_window
// no longer finds the label.
TEST(AppWindowTest, OperationsOnAClosedWindowReportAnError) {
  auto control = std::make_shared<TestControl>();
  platform::App app = build(builder_opening({"main", "w1"}), control);
  control->steps.emplace_back([handle = app.handle()](TestControl& c) {
    auto w1 = handle.get_window("w1");
    ASSERT_TRUE(w1.has_value());
    c.close_window("w1");
    EXPECT_FALSE(handle.get_window("w1").has_value());
    EXPECT_FALSE(w1->set_title("x").has_value());
    EXPECT_FALSE(w1->show().has_value());
    handle.exit(0);
  });
  app.run();
  EXPECT_EQ(control->terminated_with, 0);
}

}  // namespace
