// The resolved access table that every page call is checked against.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/acl/label_pattern.h"
#include "platform/acl/url_pattern.h"

namespace platform::acl {

struct LocalContext {
  friend bool operator==(const LocalContext&, const LocalContext&) = default;
};
struct RemoteContext {
  UrlPattern url;
  friend bool operator==(const RemoteContext&, const RemoteContext&) = default;
};
// Which pages an entry applies to: those of the local asset origin, or remote pages whose address
// matches a pattern.
using ExecutionContext = std::variant<LocalContext, RemoteContext>;

// Names the permission whose scope applies to a call: "key:identifier", or the bare identifier
// for the application's own manifest.
struct ScopeRef {
  std::string permission{};
  friend bool operator==(const ScopeRef&, const ScopeRef&) = default;
};

struct AccessEntry {
  ExecutionContext context{};
  std::vector<LabelPattern> windows{};
  std::vector<LabelPattern> webviews{};
  std::optional<ScopeRef> scope{};

  friend bool operator==(const AccessEntry&, const AccessEntry&) = default;
};

// Entries by page command name (the name as pages send it), each list in the order granted.
using CommandEntries = std::map<std::string, std::vector<AccessEntry>, std::less<>>;

struct AccessTable {
  CommandEntries allowed{};
  CommandEntries denied{};

  friend bool operator==(const AccessTable&, const AccessTable&) = default;
};

}  // namespace platform::acl
