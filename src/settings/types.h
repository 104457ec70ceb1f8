// The records the shell keeps about its workspace and preferences.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvana {

// A workspace: the serialised origin of the workspace server and the extra hosts it names
// (each a host or host:port) whose https pages stay inside the app.
// The JSON keys of a workspace, in the settings file, the launch record and "set_workspace".
inline constexpr std::string_view kOriginKey = "origin";
inline constexpr std::string_view kAuthHostKey = "authHost";
inline constexpr std::string_view kOfficeHostKey = "officeHost";

struct Workspace {
  std::string origin;
  std::optional<std::string> authHost;
  std::optional<std::string> officeHost;

  friend bool operator==(const Workspace&, const Workspace&) = default;
};

struct Settings {
  bool closeToTray = true;
  std::optional<Workspace> workspace;

  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace korvana
