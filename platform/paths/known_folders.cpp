#include "platform/paths/known_folders.h"

#include <cstdlib>

namespace platform {

namespace {

// XDG Base Directory Specification: a relative path in these variables is invalid and ignored.
std::optional<std::filesystem::path> absolute_from(const EnvLookup& env, std::string_view name) {
  auto value = env(name);
  if (!value || value->empty()) {
    return std::nullopt;
  }
  std::filesystem::path path(*value);
  if (!path.is_absolute()) {
    return std::nullopt;
  }
  return path;
}

}  // namespace

Result<KnownFolders> known_folders_from(const EnvLookup& env) {
  const auto config = absolute_from(env, "XDG_CONFIG_HOME");
  const auto data = absolute_from(env, "XDG_DATA_HOME");
  const auto cache = absolute_from(env, "XDG_CACHE_HOME");
  const auto runtime = absolute_from(env, "XDG_RUNTIME_DIR");
  const auto home = absolute_from(env, "HOME");
  if (!home && !(config && data && cache)) {
    return std::unexpected(std::string("the home folder is unknown"));
  }
  KnownFolders folders{
      .config_home = config ? *config : *home / ".config",
      .data_home = data ? *data : *home / ".local" / "share",
      .cache_home = cache ? *cache : *home / ".cache",
      .runtime_dir = {},
  };
  folders.runtime_dir = runtime ? *runtime : folders.cache_home;
  return folders;
}

Result<KnownFolders> known_folders_from_environment() {
  return known_folders_from([](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
      return std::nullopt;
    }
    return std::string(value);
  });
}

}  // namespace platform
