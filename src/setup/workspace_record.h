// Validation of a whole workspace record, as read from the settings or from a page.
#pragma once

#include <expected>
#include <string>

#include "src/settings/types.h"

namespace korvana {

// validate_workspace on the record's origin and hosts exactly as they are.
[[nodiscard]] std::expected<Workspace, std::string> validate_workspace_record(
    const Workspace& record);

}  // namespace korvana
