// The text of "settings.json": how it is read and how it is written.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "src/settings/json_document.h"
#include "src/settings/types.h"

namespace korvana {

// Reads the settings from the file's bytes. Object form {"closeToTray":…, "workspace":…} or array
// form [closeToTray, workspace]; missing values take their defaults; a repeated known member, a
// value of the wrong type or anything that is not a single strict JSON text is an error.
// Values are returned as read, without validation.
[[nodiscard]] std::expected<Settings, std::string> parse_settings_text(std::string_view bytes);

// Reads the "workspace" value found at `at` in `document`: null gives no workspace; otherwise an
// object {"origin", "authHost", "officeHost"} or the array of those three values.
[[nodiscard]] std::expected<std::optional<Workspace>, std::string> read_workspace(
    const JsonDocument& document, const nlohmann::json::json_pointer& at);

// The whole file text: two-space indentation, line feeds, every key written, null for an absent
// workspace or host, no final newline.
[[nodiscard]] std::string format_settings_text(const Settings& settings);

}  // namespace korvana
