// The intake rule for deep links: which command line carries a link. Pure functions over plain
// values, so every form of the facility (and a fuzz target) uses the same rule.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app/result.h"
#include "platform/url/url.h"

namespace platform::deep_link {

// The facility's schemes from its configuration, {"desktop": {"schemes": ["..."]}}; no
// configuration gives none.
[[nodiscard]] Result<std::vector<std::string>> configured_schemes(const nlohmann::json& config);

// The link a command line carries (program path first): only when the program path is followed
// by exactly one argument that is valid UTF-8, parses as an absolute URL and has one of
// `schemes`. Any further argument, "--minimized" included, means no link.
[[nodiscard]] std::optional<url::Url> intake_link(const std::vector<std::string>& schemes,
                                                  std::span<const std::string> args);

// The new-link event's payload: a compact JSON array holding the link's serialisation.
[[nodiscard]] std::string new_url_payload(const url::Url& link);

}  // namespace platform::deep_link
