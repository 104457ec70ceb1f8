/*
 * Resolves the XDG base folders from an environment lookup and an optional account-home lookup
 * that callers, tests among them, can supply. A *_HOME variable counts only when set, non-empty
 * and absolute. The home folder is needed only when config, data or cache is missing; it comes
 * from HOME, then from the account lookup. The runtime folder has no fallback, and the machine
 * folder is the first absolute entry of XDG_CONFIG_DIRS, else /etc/xdg. The real lookups read
 * getenv and the password database.
 */
#include "platform/paths/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// Buffer sizes for getpwuid_r: the system's suggestion to start with (often absent), then
// doubling while the entry does not fit, up to a bound no real entry reaches.
constexpr std::size_t kPasswordBufferStart = 1024;
// 1 MiB, the largest buffer tried.
constexpr std::size_t kPasswordBufferLimit = std::size_t{1} << 20;

std::optional<std::filesystem::path> absolute(std::optional<std::string> value) {
  if (!value || value->empty()) {
    return std::nullopt;
  }
  std::filesystem::path path(*value);
  if (!path.is_absolute()) {
    return std::nullopt;
  }
  return path;
}

// XDG Base Directory Specification: a relative path in these variables is invalid and ignored.
std::optional<std::filesystem::path> absolute_from(const EnvLookup& env, std::string_view name) {
  return absolute(env(name));
}

std::optional<std::filesystem::path> home_folder(const EnvLookup& env,
                                                 const AccountHomeLookup& account_home) {
  if (auto home = absolute_from(env, "HOME")) {
    return home;
  }
  // An empty lookup, the default argument, leaves no fallback after HOME.
  return account_home ? absolute(account_home()) : std::nullopt;
}

// The most important folder of a colon-separated list, skipping relative entries.
std::filesystem::path first_absolute_of(const EnvLookup& env, std::string_view name,
                                        const std::filesystem::path& fallback) {
  const auto value = env(name);
  std::string_view rest = value ? std::string_view(*value) : std::string_view{};
  // For "etc:/opt/xdg:/etc/xdg", "etc" is relative and skipped, and "/opt/xdg" is returned; an
  // empty entry from "::" is not absolute and is skipped too.
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::filesystem::path entry(rest.substr(0, colon));
    if (entry.is_absolute()) {
      return entry;
    }
    // The last entry has no colon, so the rest is emptied and the loop ends.
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return fallback;
}

}  // namespace

Result<KnownFolders> known_folders_from(const EnvLookup& env,
                                        const AccountHomeLookup& account_home) {
  const auto config = absolute_from(env, "XDG_CONFIG_HOME");
  const auto data = absolute_from(env, "XDG_DATA_HOME");
  const auto cache = absolute_from(env, "XDG_CACHE_HOME");
  const auto runtime = absolute_from(env, "XDG_RUNTIME_DIR");
  // The home is looked up only for a folder that is not given.
  const auto home = config && data && cache ? std::nullopt : home_folder(env, account_home);
  // When config, data and cache are all given, a missing home is no error; a missing runtime
  // folder never is.
  if (!home && !(config && data && cache)) {
    return std::unexpected(std::string("the home folder is unknown"));
  }
  // `*home` is read only in branches whose folder is missing, and in those the check above
  // guarantees a home.
  KnownFolders folders{
      .config_home = config ? *config : *home / ".config",
      .data_home = data ? *data : *home / ".local" / "share",
      .cache_home = cache ? *cache : *home / ".cache",
      .runtime_dir = runtime.value_or(std::filesystem::path()),
      .machine_config = first_absolute_of(env, "XDG_CONFIG_DIRS", "/etc/xdg"),
  };
  return folders;
}

Result<KnownFolders> known_folders_from_environment() {
  return known_folders_from(
      [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) {
          return std::nullopt;
        }
        return std::string(value);
      },
      home_from_password_database);
}

std::optional<std::string> home_from_password_database() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::size_t size = suggested > 0 ? static_cast<std::size_t>(suggested) : kPasswordBufferStart;
  // Starting from 1024, for one, the sizes tried are 2048, 4096 and so on up to 1 MiB; only ERANGE
  // leads to the next size.
  for (; size <= kPasswordBufferLimit; size *= 2) {
    std::vector<char> buffer(size);
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) {
      continue;
    }
    // No entry for the user gives error 0 with `found` null, which yields none like any other
    // failure.
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) {
      return std::nullopt;
    }
    return std::string(found->pw_dir);
  }
  return std::nullopt;
}

}  // namespace platform
