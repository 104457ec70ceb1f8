// Turning capabilities into access-table entries.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "platform/acl/access_table.h"
#include "platform/acl/capability.h"
#include "platform/acl/manifest.h"

namespace platform::acl {

// The platform name that capabilities and permissions list when they apply only to some platforms.
inline constexpr std::string_view kCurrentPlatform = "linux";

// A permission identifier split into the key of its manifest and its identifier there.
struct PermissionRef {
  std::string manifest;
  std::string permission;
  friend bool operator==(const PermissionRef&, const PermissionRef&) = default;
};

// Reads "allow-notify" (the application's own manifest) or "key:allow-x". Both parts are
// lower-case ASCII letters, digits and inner "-" (the key may also contain "_").
[[nodiscard]] std::expected<PermissionRef, std::string> parse_permission_identifier(std::string_view text);

// The entries one capability grants, looked up in `manifests`. Fails when a pattern or a
// permission identifier cannot be read, or a permission is not in its manifest.
[[nodiscard]] std::expected<AccessTable, std::string> resolve_capability(const ManifestTable& manifests,
                                                                         const Capability& capability);

// The table that `capabilities` grant together, in their order.
[[nodiscard]] std::expected<AccessTable, std::string> resolve_capabilities(
    const ManifestTable& manifests, std::span<const Capability> capabilities);

// Appends every entry of `from` to the lists of `into`; nothing is removed.
void merge_into(AccessTable& into, AccessTable from);

}  // namespace platform::acl
