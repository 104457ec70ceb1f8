/*
 * Bridges a stored Workspace record to validate_workspace, which takes optional string views.
 */
#include "src/setup/workspace_record.h"

#include <optional>
#include <string_view>

#include "src/workspace/validate_workspace.h"

namespace korvana {

namespace {

// An absent host stays absent instead of becoming an empty view. The view borrows the record's
// string, which must outlive the call.
std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  if (!text) {
    return std::nullopt;
  }
  return std::string_view(*text);
}

}  // namespace

std::expected<Workspace, std::string> validate_workspace_record(const Workspace& record) {
  return validate_workspace(record.origin, view_of(record.authHost), view_of(record.officeHost));
}

}  // namespace korvana
