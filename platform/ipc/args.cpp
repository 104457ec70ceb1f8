/*
 * Builds the error texts a page sees for bad command arguments and finds an argument in a call's
 * body; the header's templates combine them, e.g. "invalid args `x` for command `y`: command y
 * missing required key x".
 */
#include "platform/ipc/args.h"

namespace platform::ipc {

std::string invalid_args_message(std::string_view command, std::string_view key, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " +
         std::string(detail);
}

std::string missing_key_detail(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string bytes_payload_detail(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

namespace detail {

std::expected<const nlohmann::json*, std::string> find_argument(const Body& body, std::string_view command,
                                                                std::string_view key) {
  const auto* json = std::get_if<nlohmann::json>(&body);
  if (json == nullptr) return std::unexpected(invalid_args_message(command, key, bytes_payload_detail(command, key)));
  // A JSON body that is not an object, or that lacks the key, yields null, which callers read as
  // an absent argument rather than an error.
  if (!json->is_object()) return nullptr;
  const auto it = json->find(key);
  return it == json->end() ? nullptr : &*it;
}

}  // namespace detail

}  // namespace platform::ipc
