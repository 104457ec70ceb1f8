// How a JSON value that does not fit the wanted type is described to the page.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace platform::ipc {

// The value as the description names it: "null", "boolean `true`", "integer `-1`",
// "floating point `1.5`", "string \"x\"", "sequence", "map".
[[nodiscard]] std::string describe_json_value(const nlohmann::json& value);

// The value converted, or the mismatch described: "invalid type: integer `5`, expected a string",
// "invalid value: integer `-1`, expected u32", "invalid type: null, expected a boolean".
[[nodiscard]] std::expected<std::string, std::string> json_to_string(const nlohmann::json& value);
[[nodiscard]] std::expected<std::uint32_t, std::string> json_to_u32(const nlohmann::json& value);
[[nodiscard]] std::expected<bool, std::string> json_to_bool(const nlohmann::json& value);

}  // namespace platform::ipc
