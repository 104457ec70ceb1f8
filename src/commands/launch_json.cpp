/*
 * Turns a LaunchInfo into the ordered JSON the launcher page reads: launch_json fills the
 * top-level keys and hands the workspace and each optional text to the helpers below.
 */
#include "src/commands/launch_json.h"

#include <optional>
#include <string>

namespace korvana {

namespace {

nlohmann::ordered_json text_or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json workspace_json(const std::optional<Workspace>& workspace) {
  if (!workspace) {
    // A missing workspace becomes one null, not an object whose members are all null.
    return nullptr;
  }
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object[kOriginKey] = workspace->origin;
  object[kAuthHostKey] = text_or_null(workspace->authHost);
  object[kOfficeHostKey] = text_or_null(workspace->officeHost);
  return object;
}

}  // namespace

nlohmann::ordered_json launch_json(const LaunchInfo& launch) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  object["workspace"] = workspace_json(launch.workspace);
  object["start"] = text_or_null(launch.start);
  object["prefill"] = text_or_null(launch.prefill);
  return object;
}

}  // namespace korvana
