/*
 * Runs the start sequence: load the settings, re-validate their workspace, grant its origin the
 * runtime capability, fill both state slots, take deep links, build "main" on the launcher page,
 * and build the tray last. The order matters because the deep links read the active workspace and
 * the tray reads close-to-tray from state.
 */
#include "src/setup/setup_app.h"

#include <string>

#include "manifest/capabilities.h"
#include "src/app/app_state.h"
#include "src/app/lifecycle.h"
#include "src/deep_link/handle_deep_link.h"
#include "src/settings/settings_store.h"
#include "src/setup/config_folder.h"
#include "src/setup/minimized_flag.h"
#include "src/setup/workspace_record.h"
#include "src/tray/create_tray.h"
#include "src/tray/tray_host.h"
#include "src/window/workspace_window.h"

namespace korvana {

std::optional<Workspace> revalidate_workspace(const std::optional<Workspace>& saved) {
  if (!saved) {
    return std::nullopt;
  }
  // A saved workspace that no longer validates is dropped rather than failing the start.
  auto valid = validate_workspace_record(*saved);
  if (!valid) {
    return std::nullopt;
  }
  return std::move(*valid);
}

platform::Result<void> setup_app(platform::AppHandle app) {
  const Settings loaded = load_settings(config_folder(app));
  // Only the re-validated value goes into both state slots, so a rejected saved workspace is gone
  // from the file after the next save.
  const std::optional<Workspace> workspace = revalidate_workspace(loaded.workspace);
  AppState& state = app.state<AppState>();

  if (workspace) {
    if (auto added = app.add_runtime_capability(remote_workspace_capability(workspace->origin));
        !added) {
      return std::unexpected(added.error());
    }
  }

  *state.active_workspace.lock() = workspace;
  *state.settings.lock() = Settings{.closeToTray = loaded.closeToTray, .workspace = workspace};

  // After the active workspace is set: workspace links are re-based onto it.
  take_deep_links(app);

  auto window = app.build_window(build_workspace_window(
      app, std::string(kMainLabel), platform::AppPath{std::string(kLauncherPage)}));
  if (!window) {
    return std::unexpected(window.error());
  }
  if (has_minimized_flag(app.arguments())) {
    put_main_away_at_start(app, *window);
  }
  keep_main_reachable(app);
  return create_tray(app);
}

}  // namespace korvana
