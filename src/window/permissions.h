// Answers to the web views' permission requests.
#pragma once

#include "platform/app/app_handle.h"
#include "platform/app/permission.h"

namespace korvana {

// Microphone, camera, notifications and clipboard read are allowed in popups, and in "main"
// while it shows the workspace; everything else is left to the engine. Never deny.
[[nodiscard]] platform::PermissionAnswer permission_answer(bool is_main, bool main_on_workspace,
                                                           platform::PermissionKind kind);

// permission_answer for a window of `app`, with the current AppState.main_on_workspace.
[[nodiscard]] platform::PermissionAnswer on_permission_request(const platform::AppHandle& app,
                                                               bool is_main,
                                                               platform::PermissionKind kind);

}  // namespace korvana
