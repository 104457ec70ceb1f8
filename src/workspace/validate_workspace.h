// The one gate for every workspace the shell keeps: which addresses may become a workspace, and
// which extra hosts a workspace server may name.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "src/settings/types.h"

namespace korvana {

inline constexpr std::string_view kInvalidAddressError = "Invalid address";
inline constexpr std::string_view kHttpsRequiredError = "The workspace must use https://";
inline constexpr std::string_view kInvalidHostError = "Invalid host from the server";

// The workspace for an address and its two optional extra hosts, given exactly as received:
// https on any host, http only on localhost, 127.0.0.1 or [::1]; no credentials; the address
// reduced to its serialised origin. The first failing check decides the error text.
[[nodiscard]] std::expected<Workspace, std::string> validate_workspace(
    std::string_view origin, std::optional<std::string_view> auth_host,
    std::optional<std::string_view> office_host);

// A host or host:port named by the workspace server, trimmed; none when absent or blank.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> validate_host(
    std::optional<std::string_view> host);

}  // namespace korvana
