// The shell's access tables, kept under one lock for the life of the process.
#pragma once

#include <expected>
#include <mutex>
#include <string>
#include <vector>

#include "platform/acl/access_table.h"
#include "platform/acl/capability.h"
#include "platform/acl/check.h"
#include "platform/acl/manifest.h"

namespace platform::acl {

class AccessControl {
 public:
  // `table` is the access table resolved when the application was built; `local` the origin
  // that the shell serves its own pages from.
  AccessControl(ManifestTable manifests, AccessTable table, LocalOrigin local);

  AccessControl(const AccessControl&) = delete;
  AccessControl& operator=(const AccessControl&) = delete;

  // Resolves `capability` against the manifests and merges it into the table. On an error the
  // table is left as it was.
  [[nodiscard]] std::expected<void, std::string> add_runtime_capability(const RuntimeCapability& capability);

  // The page-call check (see check_call) against the current table.
  [[nodiscard]] std::expected<std::vector<AccessEntry>, std::string> check(const PageCall& call) const;

  [[nodiscard]] const LocalOrigin& local_origin() const { return local_; }

 private:
  mutable std::mutex mutex_;
  const ManifestTable manifests_;
  AccessTable table_;
  const LocalOrigin local_;
};

}  // namespace platform::acl
