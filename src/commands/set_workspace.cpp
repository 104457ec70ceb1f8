#include "src/commands/set_workspace.h"

#include <optional>
#include <string_view>

#include "src/app/app_state.h"
#include "src/app/lifecycle.h"
#include "src/commands/command_names.h"
#include "src/settings/settings_store.h"
#include "src/setup/config_folder.h"
#include "src/setup/workspace_record.h"

namespace korvana {

namespace {

// The record as the page sent it, not yet validated.
std::expected<Workspace, std::string> read_args(const platform::ipc::Body& args) {
  namespace ipc = platform::ipc;
  auto origin = ipc::read_required<std::string>(args, kSetWorkspaceCommand, kOriginKey);
  if (!origin) {
    return std::unexpected(origin.error());
  }
  auto auth_host = ipc::read_optional<std::string>(args, kSetWorkspaceCommand, kAuthHostKey);
  if (!auth_host) {
    return std::unexpected(auth_host.error());
  }
  auto office_host = ipc::read_optional<std::string>(args, kSetWorkspaceCommand, kOfficeHostKey);
  if (!office_host) {
    return std::unexpected(office_host.error());
  }
  return Workspace{.origin = std::move(*origin),
                   .authHost = std::move(*auth_host),
                   .officeHost = std::move(*office_host)};
}

}  // namespace

std::expected<bool, std::string> set_workspace(const platform::AppHandle& app,
                                               const platform::ipc::Body& args) {
  auto read = read_args(args);
  if (!read) {
    return std::unexpected(read.error());
  }
  auto workspace = validate_workspace_record(*read);
  if (!workspace) {
    return std::unexpected(workspace.error());
  }

  AppState& state = app.state<AppState>();
  {
    auto settings = state.settings.lock();
    Settings changed = *settings;
    changed.workspace = *workspace;
    // Written while the lock is held, so two writers never interleave their files. A workspace
    // that did not reach the file must not be restarted into: the new process would not find it.
    if (auto saved = save_settings(config_folder(app), changed); !saved) {
      return std::unexpected(saved.error());
    }
    *settings = std::move(changed);
  }
  bool same = false;
  {
    auto active = state.active_workspace.lock();
    same = active->has_value() && **active == *workspace;
  }
  if (same) {
    return false;
  }
  restart_app(app);
  return true;
}

}  // namespace korvana
