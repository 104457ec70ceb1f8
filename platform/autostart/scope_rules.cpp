/*
 * Applies the machine-then-user order to any set of scope operations and turns a ScopeFailure into
 * its text once the decision is made.
 */
#include "platform/autostart/scope_rules.h"

namespace platform::autostart {

namespace {

Result<void> as_result(const ScopeResult& outcome) {
  if (!outcome) {
    return std::unexpected(outcome.error().text);
  }
  return {};
}

}  // namespace

Result<void> enable_in_scopes(const ScopeOperations& scopes) {
  const ScopeResult machine = scopes.write_entry(Scope::machine);
  // Success, or a failure that is not a refusal, ends here; only a refused machine write moves on
  // to the user's scope.
  if (machine || !machine.error().refused) {
    return as_result(machine);
  }
  return as_result(scopes.write_entry(Scope::user));
}

Result<void> disable_in_scopes(const ScopeOperations& scopes) {
  const ScopeResult machine = scopes.remove_entry(Scope::machine);
  // After a machine success or a refusal, the user's entry is removed too, and that outcome is the
  // result.
  if (!machine && !machine.error().refused) {
    return as_result(machine);
  }
  return as_result(scopes.remove_entry(Scope::user));
}

Result<bool> enabled_in_scopes(const ScopeOperations& scopes) {
  auto present = scopes.has_entry(Scope::machine);
  // The user is asked only when the machine answered false; an error from the machine is returned
  // as it is.
  if (present && !*present) {
    present = scopes.has_entry(Scope::user);
  }
  if (!present || !*present) {
    return present;
  }
  // Both scopes are asked even when only one holds the entry; a scope without an entry approves.
  const auto machine = scopes.approves(Scope::machine);
  if (!machine || !*machine) {
    return machine;
  }
  return scopes.approves(Scope::user);
}

}  // namespace platform::autostart
