// The records the shell keeps about its workspace and preferences.
#pragma once

#include <optional>
#include <string>

namespace korvana {

// A workspace: the serialised origin of the workspace server and the extra hosts it names
// (each a host or host:port) whose https pages stay inside the app.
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
