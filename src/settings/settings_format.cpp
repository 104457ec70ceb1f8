/*
 * Reads and writes the settings file. parse_settings_text accepts two shapes. One is an object
 * with "closeToTray" and "workspace" members. The other is a positional array of at most two
 * values, closeToTray then workspace. The workspace itself may be null, an object or a three-value
 * array. The readers check repeated names through the JsonDocument and read each field into a
 * std::expected, and the *_from helpers report the first error in field order.
 * format_settings_text writes only the object shape, with null hosts and a null workspace written
 * out.
 */
#include "src/settings/settings_format.h"

#include <utility>

namespace korvana {
namespace {

using nlohmann::json;
using json_pointer = nlohmann::json::json_pointer;

constexpr std::string_view kCloseToTrayKey = "closeToTray";
constexpr std::string_view kWorkspaceKey = "workspace";

// Positions of the values in the array forms.
constexpr std::size_t kCloseToTrayIndex = 0;
constexpr std::size_t kWorkspaceIndex = 1;
// Example: [false] gives closeToTray false and no workspace; [] gives true and no workspace.
constexpr std::size_t kSettingsArrayMaxSize = 2;
constexpr std::size_t kOriginIndex = 0;
constexpr std::size_t kAuthHostIndex = 1;
constexpr std::size_t kOfficeHostIndex = 2;
constexpr std::size_t kWorkspaceArraySize = 3;

constexpr int kIndent = 2;

// Returns a pointer into the document, valid only while it lives; null stands for an absent
// member, which the readers tell apart from a JSON null.
[[nodiscard]] const json* find_member(const json& object, std::string_view name) {
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

[[nodiscard]] std::expected<void, std::string> refuse_repeated(
    const JsonDocument& document, const json_pointer& object,
    std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) {
    // The pointer is built per name, for instance "/workspace/origin" under the workspace object,
    // matching what DocumentBuilder recorded.
    if (document.is_repeated(object / std::string(name))) {
      return std::unexpected("member \"" + std::string(name) + "\" given twice");
    }
  }
  return {};
}

[[nodiscard]] std::expected<std::string, std::string> read_origin(const json& value) {
  if (!value.is_string()) {
    return std::unexpected("origin must be a string");
  }
  return value.get<std::string>();
}

[[nodiscard]] std::expected<std::optional<std::string>, std::string> read_optional_host(
    const json* value) {
  if (value == nullptr || value->is_null()) {
    return std::nullopt;
  }
  if (!value->is_string()) {
    return std::unexpected("host must be a string or null");
  }
  return value->get<std::string>();
}

[[nodiscard]] std::expected<Workspace, std::string> workspace_from(
    std::expected<std::string, std::string> origin,
    std::expected<std::optional<std::string>, std::string> auth_host,
    std::expected<std::optional<std::string>, std::string> office_host) {
  // All three reads have already run as arguments; only the first error, in origin, authHost,
  // officeHost order, is reported.
  if (!origin) {
    return std::unexpected(std::move(origin.error()));
  }
  if (!auth_host) {
    return std::unexpected(std::move(auth_host.error()));
  }
  if (!office_host) {
    return std::unexpected(std::move(office_host.error()));
  }
  return Workspace{std::move(*origin), std::move(*auth_host), std::move(*office_host)};
}

[[nodiscard]] std::expected<Workspace, std::string> read_workspace_object(
    const JsonDocument& document, const json_pointer& at, const json& object) {
  // Only the three known names are checked; other members are never read, so repeating one of them
  // is not an error.
  if (auto repeated = refuse_repeated(document, at, {kOriginKey, kAuthHostKey, kOfficeHostKey});
      !repeated) {
    return std::unexpected(std::move(repeated.error()));
  }
  const json* origin = find_member(object, kOriginKey);
  if (origin == nullptr) {
    // Origin is the one required member; an absent host reads as none.
    return std::unexpected("missing origin");
  }
  return workspace_from(read_origin(*origin),
                        read_optional_host(find_member(object, kAuthHostKey)),
                        read_optional_host(find_member(object, kOfficeHostKey)));
}

[[nodiscard]] std::expected<Workspace, std::string> read_workspace_array(const json& array) {
  // The array form has no optional slots: ["o", null] is refused, while ["o", null, null] gives a
  // workspace without hosts.
  if (array.size() != kWorkspaceArraySize) {
    return std::unexpected("workspace array must hold three values");
  }
  return workspace_from(read_origin(array[kOriginIndex]),
                        read_optional_host(&array[kAuthHostIndex]),
                        read_optional_host(&array[kOfficeHostIndex]));
}

[[nodiscard]] std::expected<bool, std::string> read_close_to_tray(const json* value) {
  if (value == nullptr) {
    // A missing closeToTray means true; a present one must be a boolean, so 0 or "false" are
    // refused.
    return true;
  }
  if (!value->is_boolean()) {
    return std::unexpected("closeToTray must be true or false");
  }
  return value->get<bool>();
}

[[nodiscard]] std::expected<Settings, std::string> settings_from(
    std::expected<bool, std::string> close_to_tray,
    std::expected<std::optional<Workspace>, std::string> workspace) {
  if (!close_to_tray) {
    return std::unexpected(std::move(close_to_tray.error()));
  }
  if (!workspace) {
    return std::unexpected(std::move(workspace.error()));
  }
  return Settings{*close_to_tray, std::move(*workspace)};
}

[[nodiscard]] std::expected<Settings, std::string> read_settings_object(
    const JsonDocument& document) {
  const json_pointer root;
  if (auto repeated = refuse_repeated(document, root, {kCloseToTrayKey, kWorkspaceKey});
      !repeated) {
    return std::unexpected(std::move(repeated.error()));
  }
  const json* close_to_tray = find_member(document.value, kCloseToTrayKey);
  const json* workspace = find_member(document.value, kWorkspaceKey);
  // A missing "workspace" member means no workspace; a present one goes through read_workspace by
  // pointer, where null also gives none.
  return settings_from(read_close_to_tray(close_to_tray),
                       workspace == nullptr
                           ? std::expected<std::optional<Workspace>, std::string>{std::nullopt}
                           : read_workspace(document, root / std::string(kWorkspaceKey)));
}

[[nodiscard]] std::expected<Settings, std::string> read_settings_array(
    const JsonDocument& document) {
  const json& array = document.value;
  // A third value is an error, not ignored as unknown object members are.
  if (array.size() > kSettingsArrayMaxSize) {
    return std::unexpected("settings array holds more than two values");
  }
  const json* close_to_tray = array.size() > kCloseToTrayIndex ? &array[kCloseToTrayIndex] : nullptr;
  // The workspace is read through the pointer "/1", so repeated names inside its object are looked
  // up under that pointer.
  return settings_from(read_close_to_tray(close_to_tray),
                       array.size() > kWorkspaceIndex
                           ? read_workspace(document, json_pointer{} / kWorkspaceIndex)
                           : std::expected<std::optional<Workspace>, std::string>{std::nullopt});
}

[[nodiscard]] nlohmann::ordered_json host_value(const std::optional<std::string>& host) {
  return host ? nlohmann::ordered_json(*host) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::expected<std::optional<Workspace>, std::string> read_workspace(const JsonDocument& document,
                                                                    const json_pointer& at) {
  if (!document.value.contains(at)) {
    return std::unexpected("no workspace value at " + at.to_string());
  }
  const json& value = document.value[at];
  if (value.is_null()) {
    return std::nullopt;
  }
  // A string, number or boolean is refused; only the object form needs the document and pointer,
  // to check repeated names.
  std::expected<Workspace, std::string> workspace =
      value.is_object()  ? read_workspace_object(document, at, value)
      : value.is_array() ? read_workspace_array(value)
                         : std::unexpected("workspace must be null, an object or an array");
  if (!workspace) {
    return std::unexpected(std::move(workspace.error()));
  }
  return std::move(*workspace);
}

std::expected<Settings, std::string> parse_settings_text(std::string_view bytes) {
  // Any error of the strict reader is passed on unchanged, before the shape of the value is looked
  // at.
  auto document = parse_json_document(bytes);
  if (!document) {
    return std::unexpected(std::move(document.error()));
  }
  // The top-level shape picks the reader; a scalar such as true is refused.
  if (document->value.is_object()) {
    return read_settings_object(*document);
  }
  if (document->value.is_array()) {
    return read_settings_array(*document);
  }
  return std::unexpected("settings must be an object or an array");
}

std::string format_settings_text(const Settings& settings) {
  // ordered_json keeps the members in the order they are written here.
  nlohmann::ordered_json text;
  text[kCloseToTrayKey] = settings.closeToTray;
  if (settings.workspace) {
    nlohmann::ordered_json workspace;
    workspace[kOriginKey] = settings.workspace->origin;
    workspace[kAuthHostKey] = host_value(settings.workspace->authHost);
    workspace[kOfficeHostKey] = host_value(settings.workspace->officeHost);
    text[kWorkspaceKey] = std::move(workspace);
  } else {
    // No workspace is written as an explicit null, which read_settings_object reads back as none.
    text[kWorkspaceKey] = nullptr;
  }
  // Invalid UTF-8 cannot be written as JSON; it becomes U+FFFD rather than losing the whole file.
  return text.dump(kIndent, ' ', /*ensure_ascii=*/false,
                   nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace korvana
