#include "src/commands/get_launch.h"

#include <optional>
#include <utility>

#include "src/app/app_state.h"

namespace korvana {

LaunchInfo take_launch(const platform::AppHandle& app) {
  AppState& state = app.state<AppState>();
  LaunchInfo launch;
  // Otherwise the page that asks, about to give way to the launcher page, would take the record
  // meant for that page.
  if (!state.launcher_reload_pending) {
    launch = std::exchange(*state.launch.lock(), LaunchInfo{});
  }
  std::optional<Workspace> saved = state.settings.lock()->workspace;
  launch.workspace = std::move(saved);
  return launch;
}

}  // namespace korvana
