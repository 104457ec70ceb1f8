/*
 * Wires the platform builder with its facilities, shared state, command dispatcher, setup hook and
 * window handler, then builds the context on a large-stack thread, builds the app and runs its
 * event loop. The order is `make_builder`, `build_context`, `build`, then `run`, and any failure
 * along the way is fatal.
 */
#include "src/app/run_app.h"

#include <optional>
#include <string>
#include <utility>

#include "manifest/app_context.h"
#include "platform/app/fatal.h"
#include "platform/autostart/autostart.h"
#include "platform/deep_link/deep_link.h"
#include "platform/opener/opener.h"
#include "platform/single_instance/single_instance.h"
#include "platform/thread/stack_thread.h"
#include "platform/window_state/window_state.h"
#include "src/app/app_state.h"
#include "src/app/handlers.h"
#include "src/app/lifecycle.h"
#include "src/setup/minimized_flag.h"

namespace korvana {

namespace {

// Used by the window-state facility, whose filter `is_main_label` limits saved state to "main".
constexpr const char* kWindowStateFile = ".window-state.json";

}  // namespace

platform::AppBuilder make_builder() {
  platform::AppBuilder builder;
  // The facilities are chained in this fixed order. Second starts go to `on_second_instance`, and
  // autostart launches pass `kMinimizedFlag` as an argument.
  builder.add_facility(platform::single_instance::make_facility({.on_second_instance = on_second_instance}))
      .add_facility(platform::deep_link::make_facility())
      .add_facility(platform::opener::make_facility())
      .add_facility(platform::autostart::make_facility({.args = {std::string(kMinimizedFlag)}}))
      .add_facility(platform::window_state::make_facility({
          .filename = kWindowStateFile,
          .states = platform::window_state::kAllStates,
          .filter = is_main_label,
          .denylist = {},
          .skip_initial_state = {},
      }));
  // `AppState` starts default-constructed, with counters at zero and both flags false; handlers
  // reach it through `app.state<AppState>()`.
  builder.manage<AppState>();
  builder.set_command_dispatcher(dispatch_command)
      .set_setup(setup_app)
      .add_window_event_handler(on_window_event);
  return builder;
}

platform::Context build_context(platform::AssetSource assets) {
  std::optional<platform::Context> context;
  // The lambda writes `context` by reference, so the join below must finish before `context` is
  // read.
  auto thread = platform::thread::StackThread::spawn(
      std::string(kContextThreadName), kContextThreadStackBytes,
      [&context, assets = std::move(assets)]() mutable {
        context = generate_context(std::move(assets));
      });
  if (!thread) {
    platform::fatal("unable to create thread with 8MiB stack: " + thread.error());
  }
  if (auto joined = thread->join(); !joined) {
    platform::fatal("failed to join on thread: " + joined.error());
  }
  return std::move(*context);
}

void run_app(std::unique_ptr<platform::Runtime> runtime, platform::AssetSource assets) {
  // This is called before any building begins.
  platform::fail_fast_on_terminate();
  platform::AppBuilder builder = make_builder();
  platform::Context context = build_context(std::move(assets));
  // The builder is consumed by the move.
  auto app = std::move(builder).build(std::move(context), std::move(runtime));
  if (!app) {
    platform::fatal("error while running " + std::string(kProductName) + ": " + app.error());
  }
  // The run callback ignores every run event.
  app->run([](platform::AppHandle, const platform::RunEvent&) {});
}

}  // namespace korvana
