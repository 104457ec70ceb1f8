#include "src/window/workspace_window.h"

#include <optional>
#include <utility>

#include "src/app/app_state.h"
#include "src/app/lifecycle.h"
#include "src/window/in_app_url.h"
#include "src/window/navigation.h"
#include "src/window/new_window.h"
#include "src/window/origin_script.h"
#include "src/window/page_load.h"
#include "src/window/permissions.h"
#include "src/window/title_changed.h"

namespace korvana {

namespace {

std::optional<Workspace> active_workspace(AppState& state) {
  return *state.active_workspace.lock();
}

}  // namespace

platform::WindowBuilder build_workspace_window(const platform::AppHandle& app, std::string label,
                                               platform::WebviewUrl url) {
  const std::optional<Workspace> workspace = active_workspace(app.state<AppState>());
  const bool is_main = is_main_label(label);

  platform::WindowBuilder builder(std::move(label), std::move(url));
  builder.title(std::string(kProductName))
      .inner_size(kWorkspaceInnerWidth, kWorkspaceInnerHeight)
      .min_inner_size(kWorkspaceMinInnerWidth, kWorkspaceMinInnerHeight);
  if (workspace) {
    builder.initialization_script(shim_script_for(workspace->origin));
  }
  builder.top_level_patterns(in_app_url_patterns(workspace));
  if (is_main) {
    builder.load_time_limit(kMainLoadTimeLimit);
  }
  builder.on_navigation([app](const std::string& target) { return on_navigation(app, target); })
      .on_new_window([app](const std::string& target, const platform::NewWindowFeatures& features) {
        return on_new_window(app, target, features);
      })
      .on_page_load([app, is_main](platform::Window window, const platform::PageLoad& load) {
        on_page_load(app, window, is_main, load);
      })
      .on_permission_request([app, is_main](platform::Window /*window*/,
                                            platform::PermissionKind kind) {
        return on_permission_request(app, is_main, kind);
      })
      .on_document_title_changed([app](platform::Window window, const std::string& title) {
        on_title_changed(app, window, title);
      });
  return builder;
}

}  // namespace korvana
