// Permission manifests: the permissions that the application and each facility offer.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform::acl {

// Scope values a permission carries for its command (for instance the URLs an opener may open).
struct PermissionScope {
  std::optional<std::vector<nlohmann::json>> allow{};
  std::optional<std::vector<nlohmann::json>> deny{};

  friend bool operator==(const PermissionScope&, const PermissionScope&) = default;
};

struct Permission {
  std::optional<std::uint64_t> version{};
  std::string identifier{};  // "allow-…" or "deny-…", unique within its manifest
  std::optional<std::string> description{};
  std::vector<std::string> allowed_commands{};
  std::vector<std::string> denied_commands{};
  std::optional<PermissionScope> scope{};
  std::optional<std::vector<std::string>> platforms{};  // none: every platform

  friend bool operator==(const Permission&, const Permission&) = default;
};

struct PermissionSet {
  std::string identifier{};
  std::string description{};
  std::vector<std::string> permissions{};

  friend bool operator==(const PermissionSet&, const PermissionSet&) = default;
};

struct Manifest {
  std::optional<PermissionSet> default_set{};
  std::vector<Permission> permissions{};        // ordered by identifier
  std::vector<PermissionSet> permission_sets{};
  std::optional<nlohmann::json> scope_schema{};

  friend bool operator==(const Manifest&, const Manifest&) = default;
};

// Manifests by key, in byte order of the key. The application's own manifest has the key below;
// every other key names the shell's core or a facility, whose commands pages send as
// "plugin:" + key + "|" + command.
using ManifestTable = std::map<std::string, Manifest, std::less<>>;

inline constexpr std::string_view kAppManifestKey = "__app__";
inline constexpr std::string_view kFacilityCommandPrefix = "plugin:";
inline constexpr char kFacilityCommandSeparator = '|';

// The name under which pages call `command` of the manifest `key`.
[[nodiscard]] inline std::string page_command_name(std::string_view key, std::string_view command) {
  if (key == kAppManifestKey) return std::string(command);
  return std::string(kFacilityCommandPrefix) + std::string(key) + kFacilityCommandSeparator +
         std::string(command);
}

}  // namespace platform::acl
