#include "src/window/permissions.h"

#include "src/app/app_state.h"

namespace korvana {

namespace {

bool is_granted_kind(platform::PermissionKind kind) {
  namespace kinds = platform::permission_kind;
  return kind == kinds::kMicrophone || kind == kinds::kCamera || kind == kinds::kNotifications ||
         kind == kinds::kClipboardRead;
}

}  // namespace

platform::PermissionAnswer permission_answer(bool is_main, bool main_on_workspace,
                                             platform::PermissionKind kind) {
  if (is_main && !main_on_workspace) {
    return platform::PermissionAnswer::Default;
  }
  return is_granted_kind(kind) ? platform::PermissionAnswer::Allow
                               : platform::PermissionAnswer::Default;
}

platform::PermissionAnswer on_permission_request(const platform::AppHandle& app, bool is_main,
                                                 platform::PermissionKind kind) {
  return permission_answer(is_main, app.state<AppState>().main_on_workspace, kind);
}

}  // namespace korvana
