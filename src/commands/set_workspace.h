// "set_workspace": saves the workspace the launcher page chose and restarts into it.
#pragma once

#include <expected>
#include <string>

#include "platform/app/app_handle.h"
#include "platform/ipc/args.h"

namespace korvana {

// Reads "origin", "authHost" and "officeHost", validates them, saves the settings under their
// lock and, when the workspace differs from the running one, requests a restart. Answers
// whether a restart was requested, or the argument or validation error.
[[nodiscard]] std::expected<bool, std::string> set_workspace(const platform::AppHandle& app,
                                                             const platform::ipc::Body& args);

}  // namespace korvana
