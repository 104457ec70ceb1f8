/*
 * Locates, reads and writes the settings file. Load and save both resolve its path from the
 * configuration folder first. Load then goes through the size-capped whole-file reader and the
 * text parser. Save creates the folder and replaces the file with the formatted text. Every load
 * failure yields default Settings, and every save failure returns kSaveFailedError followed by a
 * reason.
 */
#include "src/settings/settings_store.h"

#include <system_error>

#include "platform/files/file_io.h"
#include "src/settings/settings_format.h"

namespace korvana {

std::optional<std::filesystem::path> settings_path(
    const std::optional<std::filesystem::path>& config_folder) {
  // A relative folder would put the file wherever the process happens to run.
  if (!config_folder || !config_folder->is_absolute()) {
    return std::nullopt;
  }
  return *config_folder / kSettingsFileName;
}

Settings load_settings(const std::optional<std::filesystem::path>& config_folder) {
  const auto path = settings_path(config_folder);
  if (!path) {
    return Settings{};
  }
  const auto bytes = platform::files::read_whole_file(*path, kMaxSettingsFileSize);
  if (!bytes) {
    return Settings{};
  }
  // A parse error drops the whole file, so one bad member gives all defaults rather than a partial
  // record.
  return parse_settings_text(*bytes).value_or(Settings{});
}

std::expected<void, std::string> save_settings(
    const std::optional<std::filesystem::path>& config_folder, const Settings& settings) {
  const auto path = settings_path(config_folder);
  if (!path) {
    return std::unexpected(std::string(kSaveFailedError) + "the configuration folder is unknown");
  }
  std::error_code created;
  std::filesystem::create_directories(path->parent_path(), created);
  if (created) {
    return std::unexpected(std::string(kSaveFailedError) + created.message());
  }
  if (auto written = platform::files::replace_file(*path, format_settings_text(settings)); !written) {
    return std::unexpected(std::string(kSaveFailedError) + written.error());
  }
  return {};
}

}  // namespace korvana
