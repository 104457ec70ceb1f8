// The order in which login start uses its two scopes, whatever keeps the entry (XDG autostart
// folders here, the registry's hives on Windows): the machine first, then the user.
#pragma once

#include <expected>
#include <functional>
#include <string>

#include "platform/app/result.h"

namespace platform::autostart {

enum class Scope { machine, user };

// `refused`: the scope can never hold the entry (access denied, a read-only store, a store that
// cannot exist where it is looked for); only that sends a change on to the user's scope.
struct ScopeFailure {
  std::string text;
  bool refused = false;
};
using ScopeResult = std::expected<void, ScopeFailure>;

// What one form of login start does in one scope.
struct ScopeOperations {
  std::function<ScopeResult(Scope)> write_entry;
  // A missing entry counts as removed.
  std::function<ScopeResult(Scope)> remove_entry;
  std::function<Result<bool>(Scope)> has_entry;
  // Whether the scope lets the entry run; a scope without an entry approves.
  std::function<Result<bool>(Scope)> approves;
};

// The machine's entry; when the machine refuses, the user's. Any other failure is the answer.
[[nodiscard]] Result<void> enable_in_scopes(const ScopeOperations& scopes);
// Removes the machine's entry, then (also when the machine refused) the user's.
[[nodiscard]] Result<void> disable_in_scopes(const ScopeOperations& scopes);
// True when either scope has the entry and neither withholds its approval.
[[nodiscard]] Result<bool> enabled_in_scopes(const ScopeOperations& scopes);

}  // namespace platform::autostart
