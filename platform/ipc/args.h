// Reading a page command's arguments, with the error texts the page receives.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ipc/json_mismatch.h"

namespace platform::ipc {

// What a page call carries: a JSON value (the arguments object) or raw bytes.
using Body = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// "invalid args `KEY` for command `COMMAND`: DETAIL"
[[nodiscard]] std::string invalid_args_message(std::string_view command, std::string_view key,
                                               std::string_view detail);
// "command COMMAND missing required key KEY"
[[nodiscard]] std::string missing_key_detail(std::string_view command, std::string_view key);
// "command COMMAND expected a value for key KEY but the IPC call used a bytes payload"
[[nodiscard]] std::string bytes_payload_detail(std::string_view command, std::string_view key);

template <typename T>
concept ArgumentType = std::is_same_v<T, std::string> || std::is_same_v<T, std::uint32_t> || std::is_same_v<T, bool>;

namespace detail {

// The member `key` of the arguments: none when absent (or when the body is not an object), or
// the bytes-payload error.
[[nodiscard]] std::expected<const nlohmann::json*, std::string> find_argument(const Body& body,
                                                                              std::string_view command,
                                                                              std::string_view key);

template <ArgumentType T>
[[nodiscard]] std::expected<T, std::string> convert(const nlohmann::json& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return json_to_string(value);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return json_to_u32(value);
  } else {
    return json_to_bool(value);
  }
}

}  // namespace detail

// A required argument. A missing key, a null or mismatched value and a bytes payload are errors,
// worded as the page receives them.
template <ArgumentType T>
[[nodiscard]] std::expected<T, std::string> read_required(const Body& body, std::string_view command,
                                                          std::string_view key) {
  const auto found = detail::find_argument(body, command, key);
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr) return std::unexpected(invalid_args_message(command, key, missing_key_detail(command, key)));
  auto value = detail::convert<T>(**found);
  if (!value) return std::unexpected(invalid_args_message(command, key, value.error()));
  return value;
}

// An optional argument: absent when the key is missing or null. A bytes payload is an error here
// too.
template <ArgumentType T>
[[nodiscard]] std::expected<std::optional<T>, std::string> read_optional(const Body& body,
                                                                         std::string_view command,
                                                                         std::string_view key) {
  const auto found = detail::find_argument(body, command, key);
  if (!found) return std::unexpected(found.error());
  if (*found == nullptr || (*found)->is_null()) return std::optional<T>{};
  auto value = detail::convert<T>(**found);
  if (!value) return std::unexpected(invalid_args_message(command, key, value.error()));
  return std::optional<T>{std::move(*value)};
}

}  // namespace platform::ipc
