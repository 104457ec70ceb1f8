/*
 * Keeps the manifests, the growing access table and the local origin behind one mutex. A page-call
 * check therefore sees the table either wholly before or wholly after a runtime merge.
 */
#include "platform/acl/access_control.h"

#include <utility>

#include "platform/acl/resolve.h"

namespace platform::acl {

AccessControl::AccessControl(ManifestTable manifests, AccessTable table, LocalOrigin local)
    : manifests_(std::move(manifests)), table_(std::move(table)), local_(std::move(local)) {}

std::expected<void, std::string> AccessControl::add_runtime_capability(const RuntimeCapability& capability) {
  const std::scoped_lock lock(mutex_);
  // The capability is resolved into a separate table first. A failure returns before merge_into,
  // so table_ is untouched.
  auto resolved = resolve_capability(manifests_, capability);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  merge_into(table_, std::move(*resolved));
  return {};
}

std::expected<std::vector<AccessEntry>, std::string> AccessControl::check(const PageCall& call) const {
  // check_call returns copies of the matching entries, so the result stays valid after the lock is
  // released.
  const std::scoped_lock lock(mutex_);
  return check_call(table_, local_, call);
}

}  // namespace platform::acl
