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

// The most important folder of a colon-separated list, skipping relative entries.
std::filesystem::path first_absolute_of(const EnvLookup& env, std::string_view name,
                                        const std::filesystem::path& fallback) {
  const auto value = env(name);
  std::string_view rest = value ? std::string_view(*value) : std::string_view{};
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::filesystem::path entry(rest.substr(0, colon));
    if (entry.is_absolute()) {
      return entry;
    }
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return fallback;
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
      .machine_config = first_absolute_of(env, "XDG_CONFIG_DIRS", "/etc/xdg"),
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
