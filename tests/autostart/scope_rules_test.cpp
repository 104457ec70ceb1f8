// The order of the two scopes: the machine first, the user's only when the machine refuses.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/autostart/scope_rules.h"

namespace {

using platform::autostart::Scope;
using platform::autostart::ScopeFailure;
using platform::autostart::ScopeResult;

// refused=true is what lets enable move on to the user scope; text is what the outcome carries
// when the failure is the answer.
const ScopeFailure kRefused{.text = "refused", .refused = true};
// A failure that is not a refusal stops at the scope where it happens.
const ScopeFailure kBroken{.text = "broken", .refused = false};

// Scopes whose answers a case sets, noting which scope each change reached.
struct FakeScopes {
  // A scope missing from this map answers ScopeResult{}, which every case treats as success.
  std::map<Scope, ScopeResult> change;
  // By default neither scope has an entry and both approve; each case overrides only what it
  // needs.
  std::map<Scope, platform::Result<bool>> has_entry{{Scope::machine, false}, {Scope::user, false}};
  std::map<Scope, platform::Result<bool>> approves{{Scope::machine, true}, {Scope::user, true}};
  // Every write or remove appends its scope here in call order, so a test sees both which scopes
  // were reached and in what order.
  std::vector<Scope> reached{};

  platform::autostart::ScopeOperations operations() {
    // write_entry and remove_entry share this one lambda, so reached does not tell a write from a
    // remove; each test calls only one kind.
    const auto changed = [this](Scope scope) {
      reached.push_back(scope);
      return change.contains(scope) ? change.at(scope) : ScopeResult{};
    };
    // The lambdas capture this, so the FakeScopes must outlive the operations; that holds because
    // each call completes within its loop iteration.
    return {.write_entry = changed,
            .remove_entry = changed,
            .has_entry = [this](Scope scope) { return has_entry.at(scope); },
            .approves = [this](Scope scope) { return approves.at(scope); }};
  }
};

struct ChangeCase {
  const char* name;
  std::map<Scope, ScopeResult> change;
  std::vector<Scope> reached{};
  // Empty braces mean success; a failure carries only the failing scope's text, without its
  // refused flag.
  platform::Result<void> outcome;
};

// A refusing machine hands the write to the user scope, and a user failure's text ("broken")
// becomes the outcome; a machine failure that is not a refusal ends things without reaching the
// user.
TEST(ScopeRulesTest, EnableTriesTheUserOnlyWhenTheMachineRefuses) {
  const ChangeCase cases[] = {
      {"machine takes it", {}, {Scope::machine}, {}},
      {"machine refuses", {{Scope::machine, std::unexpected(kRefused)}},
       {Scope::machine, Scope::user}, {}},
      {"machine refuses, user fails",
       {{Scope::machine, std::unexpected(kRefused)}, {Scope::user, std::unexpected(kBroken)}},
       {Scope::machine, Scope::user}, std::unexpected("broken")},
      {"machine fails otherwise", {{Scope::machine, std::unexpected(kBroken)}}, {Scope::machine},
       std::unexpected("broken")},
  };
  for (const ChangeCase& c : cases) {
    FakeScopes scopes{.change = c.change};
    EXPECT_EQ(platform::autostart::enable_in_scopes(scopes.operations()), c.outcome) << c.name;
    EXPECT_EQ(scopes.reached, c.reached) << c.name;
  }
}

// Disable always goes on to the user scope after a machine refusal, but a user refusal is an error
// ("refused"); only the machine's refusal is excused.
TEST(ScopeRulesTest, DisableReachesTheUserUnlessTheMachineFailsOtherwise) {
  const ChangeCase cases[] = {
      {"both removed", {}, {Scope::machine, Scope::user}, {}},
      {"machine refuses", {{Scope::machine, std::unexpected(kRefused)}},
       {Scope::machine, Scope::user}, {}},
      {"user fails", {{Scope::user, std::unexpected(kRefused)}}, {Scope::machine, Scope::user},
       std::unexpected("refused")},
      {"machine fails otherwise", {{Scope::machine, std::unexpected(kBroken)}}, {Scope::machine},
       std::unexpected("broken")},
  };
  for (const ChangeCase& c : cases) {
    FakeScopes scopes{.change = c.change};
    EXPECT_EQ(platform::autostart::disable_in_scopes(scopes.operations()), c.outcome) << c.name;
    EXPECT_EQ(scopes.reached, c.reached) << c.name;
  }
}

// Enabled when either scope has an entry and no approval read before it says false. An unreadable
// entry is an error even if the other scope has one; with no entry the approvals are not
// consulted, so unreadable approvals still give false. The machine's approval comes first, so its
// false stops the check before the user's unreadable approval would give an error.
TEST(ScopeRulesTest, EnabledWhenAnEntryExistsAndNeitherScopeWithholdsApproval) {
  struct Case {
    const char* name;
    platform::Result<bool> machine_entry;
    platform::Result<bool> user_entry;
    platform::Result<bool> machine_approves;
    platform::Result<bool> user_approves;
    platform::Result<bool> enabled;
  };
  const platform::Result<bool> error = std::unexpected("unreadable");
  const Case cases[] = {
      {"no entry", false, false, true, true, false},
      {"machine entry", true, false, true, true, true},
      {"user entry", false, true, true, true, true},
      {"user entry, machine withholds", false, true, false, true, false},
      {"machine entry, user withholds", true, false, true, false, false},
      {"unreadable machine entry", error, true, true, true, error},
      {"unreadable user entry", false, error, true, true, error},
      {"no entry, approvals unreadable", false, false, error, error, false},
      {"machine approval unreadable", true, false, error, true, error},
      {"machine withholds before an unreadable user approval", true, true, false, error, false},
  };
  for (const Case& c : cases) {
    FakeScopes scopes{
        .change = {},
        .has_entry = {{Scope::machine, c.machine_entry}, {Scope::user, c.user_entry}},
        .approves = {{Scope::machine, c.machine_approves}, {Scope::user, c.user_approves}},
    };
    EXPECT_EQ(platform::autostart::enabled_in_scopes(scopes.operations()), c.enabled) << c.name;
  }
}

}  // namespace
