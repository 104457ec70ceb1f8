/*
 * Connects a Store to the application's facility hooks. initialize loads the table from a file in
 * the configuration folder. on_event passes move, resize and close-request events of windows that
 * take part to the store. on_window_created restores a window and then makes sure it has a record,
 * and on_exit refreshes open windows and writes the table. Each hook captures the settings and the
 * store by shared pointer, and failures are dropped.
 */
#include "platform/window_state/window_state.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <variant>

#include "platform/app/app_core.h"
#include "platform/window_state/store.h"

namespace platform::window_state {
namespace {

// A window takes part when there is no filter or the filter accepts it, and its label is not in
// the denylist; the denylist wins over the filter.
[[nodiscard]] bool takes_part(const Settings& settings, std::string_view label) {
  return (!settings.filter || settings.filter(label)) &&
         std::ranges::find(settings.denylist, label) == settings.denylist.end();
}

// Labels listed in skip_initial_state are not restored, yet they still get a record, so they are
// followed and saved.
[[nodiscard]] bool restored_at_creation(const Settings& settings, std::string_view label) {
  return std::ranges::find(settings.skip_initial_state, label) == settings.skip_initial_state.end();
}

[[nodiscard]] Result<std::filesystem::path> file_of(const AppHandle& app, const Settings& settings) {
  auto folder = app.config_dir();
  if (!folder) {
    return std::unexpected(folder.error());
  }
  return *folder / settings.filename;
}

// Event variants other than these three fall through the if-constexpr chain and are ignored.
void follow(Store& store, Runtime& runtime, const WindowEventRun& run) {
  std::visit(
      [&](const auto& event) {
        using Event = std::decay_t<decltype(event)>;
        if constexpr (std::is_same_v<Event, Moved>) {
          store.moved(runtime, run.label, PhysicalPosition{event.x, event.y});
        } else if constexpr (std::is_same_v<Event, Resized>) {
          store.resized(runtime, run.label, PhysicalSize{event.width, event.height});
        } else if constexpr (std::is_same_v<Event, CloseRequested>) {
          store.close_requested(runtime, run.label);
        }
      },
      run.event);
}

}  // namespace

Facility make_facility(Settings settings) {
  auto kept = std::make_shared<const Settings>(std::move(settings));
  auto store = std::make_shared<Store>(kept->states);
  return Facility{
      .name = kFacilityName,
      .initialize = [kept, store](AppHandle app, const nlohmann::json&) -> Result<void> {
        // Without a configuration folder the store keeps its empty table, and initialize still
        // succeeds.
        if (auto file = file_of(app, *kept)) {
          store->load(*file);
        }
        return {};
      },
      .on_event =
          [kept, store](AppHandle app, const RunEvent& event) {
            const auto* run = std::get_if<WindowEventRun>(&event);
            if (run != nullptr && takes_part(*kept, run->label)) {
              follow(*store, app.core()->runtime(), *run);
            }
          },
      .on_exit =
          [kept, store](AppHandle app) {
            auto file = file_of(app, *kept);
            if (!file) {
              return;
            }
            // Closed windows are not refreshed; their record is written as it last stood.
            const auto is_open = [&app](std::string_view label) {
              return app.core()->has_window(label);
            };
            (void)store->save(app.core()->runtime(), is_open, *file, kAllStates);
          },
      .release = {},
      .on_window_created =
          [kept, store](AppHandle app, const Window& window) {
            const std::string& label = window.label();
            if (!takes_part(*kept, label)) {
              return;
            }
            if (restored_at_creation(*kept, label)) {
              (void)store->restore(app.core()->runtime(), label, kAllStates);
            }
            // Runs even when restore failed or was skipped, so later moves and size changes find a
            // record to update.
            store->ensure_record(label);
          },
  };
}

}  // namespace platform::window_state
