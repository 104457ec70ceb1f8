// The settings file "settings.json" in the configuration folder: read once at setup, rewritten
// whole on every change. Reading never fails: it falls back to the defaults. A failed write leaves
// the previous file in place and says why; the caller decides whether anyone needs to know.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "src/settings/types.h"

namespace korvana {

inline constexpr std::string_view kSettingsFileName = "settings.json";

// A larger file is treated as unreadable: the real file is a few hundred bytes, and reading a huge
// one would hold up the start or exhaust memory.
inline constexpr std::size_t kMaxSettingsFileSize = std::size_t{1} << 20;

// The settings file inside `config_folder`; none when the folder is unknown or not absolute.
[[nodiscard]] std::optional<std::filesystem::path> settings_path(
    const std::optional<std::filesystem::path>& config_folder);

// The saved settings, or the defaults when the file is missing, unreadable or not understood.
[[nodiscard]] Settings load_settings(const std::optional<std::filesystem::path>& config_folder);

inline constexpr std::string_view kSaveFailedError = "Could not save the settings: ";

// Writes `settings`, creating the folder when it is missing. An error is kSaveFailedError
// followed by the reason.
[[nodiscard]] std::expected<void, std::string> save_settings(
    const std::optional<std::filesystem::path>& config_folder, const Settings& settings);

}  // namespace korvana
