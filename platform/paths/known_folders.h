// The user's base folders of the XDG Base Directory Specification.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app/result.h"

namespace platform {

struct KnownFolders {
  std::filesystem::path config_home;  // $XDG_CONFIG_HOME, else $HOME/.config
  std::filesystem::path data_home;    // $XDG_DATA_HOME, else $HOME/.local/share
  std::filesystem::path cache_home;   // $XDG_CACHE_HOME, else $HOME/.cache
  // $XDG_RUNTIME_DIR, else empty (its users pick their own fallback): sockets and lock files.
  // Its users judge whether it is private before they put anything there.
  std::filesystem::path runtime_dir;
  // The first absolute folder of $XDG_CONFIG_DIRS, else /etc/xdg: where machine-wide settings
  // of the desktop (autostart entries, for one) go. Empty: not known.
  std::filesystem::path machine_config{};
};

// Looks up an environment variable; none when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
// The home folder of the user's account; none when the account has no entry.
using AccountHomeLookup = std::function<std::optional<std::string>()>;

// A relative XDG_*_HOME is ignored, as the XDG Base Directory Specification says. The home
// folder is HOME, else (unset or relative) the account's, as GLib resolves it; without either
// the folders not given are unknown.
[[nodiscard]] Result<KnownFolders> known_folders_from(const EnvLookup& env,
                                                      const AccountHomeLookup& account_home = {});
[[nodiscard]] Result<KnownFolders> known_folders_from_environment();

// The home folder of the calling user's entry in the password database.
[[nodiscard]] std::optional<std::string> home_from_password_database();

}  // namespace platform
