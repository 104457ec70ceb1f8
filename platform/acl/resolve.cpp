/*
 * Turns capabilities into access tables. Each capability's contexts, window patterns and web-view
 * patterns are parsed once. Then every permission identifier it lists is looked up in its
 * manifest, and each allowed or denied command of that permission gets one entry per context under
 * its page command name. A capability or permission limited to other platforms adds nothing.
 * Tables are combined only through merge_into, which appends.
 */
#include "platform/acl/resolve.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace platform::acl {

namespace {

// std::islower and std::isdigit follow the current C locale. Under the "C" locale they accept only
// a-z and 0-9.
bool is_identifier_char(char c) {
  return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
         c == '-';
}

bool is_identifier(std::string_view s, bool allow_underscore) {
  // An identifier is non-empty, uses lowercase letters, digits and hyphens, and does not start or
  // end with "-". "_" is allowed only in manifest keys: "__app__" passes as a key, but "allow_x"
  // fails as a name.
  return !s.empty() && s.front() != '-' && s.back() != '-' &&
         std::ranges::all_of(s, [&](char c) { return is_identifier_char(c) || (allow_underscore && c == '_'); });
}

bool applies_here(const std::optional<std::vector<std::string>>& platforms) {
  // No list means every platform. Otherwise kCurrentPlatform must be listed, so an empty list
  // applies nowhere.
  return !platforms || std::ranges::find(*platforms, kCurrentPlatform) != platforms->end();
}

template <typename Pattern>
std::expected<std::vector<Pattern>, std::string> parse_all(const std::vector<std::string>& texts) {
  std::vector<Pattern> patterns;
  patterns.reserve(texts.size());
  for (const std::string& text : texts) {
    auto pattern = Pattern::parse(text);
    // The first pattern that fails stops the whole list, and that pattern's parse message is
    // returned.
    if (!pattern) return std::unexpected(std::move(pattern.error()));
    patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

std::expected<std::vector<ExecutionContext>, std::string> contexts_of(const Capability& capability) {
  std::vector<ExecutionContext> contexts;
  // With local false and no remote_urls there are no contexts. Its permissions then add no
  // entries, but their lookups still run and can still fail.
  if (capability.local) contexts.emplace_back(LocalContext{});
  if (capability.remote_urls) {
    auto patterns = parse_all<UrlPattern>(*capability.remote_urls);
    if (!patterns) return std::unexpected(std::move(patterns.error()));
    for (UrlPattern& pattern : *patterns) contexts.emplace_back(RemoteContext{std::move(pattern)});
  }
  return contexts;
}

const Permission* find_permission(const Manifest& manifest, std::string_view identifier) {
  // A linear search that returns the first permission with this identifier.
  const auto it = std::ranges::find(manifest.permissions, identifier, &Permission::identifier);
  return it == manifest.permissions.end() ? nullptr : &*it;
}

struct Grant {
  // These references point to vectors that live in resolve_capability, so a Grant must not outlive
  // that call.
  const std::vector<ExecutionContext>& contexts;
  const std::vector<LabelPattern>& windows;
  const std::vector<LabelPattern>& webviews;
};

void add_entries(CommandEntries& part, const std::vector<std::string>& commands, std::string_view manifest_key,
                 const Grant& grant, const std::optional<ScopeRef>& scope) {
  for (const std::string& command : commands) {
    // operator[] creates the command's list even when there are no contexts. check_call treats
    // such an empty list as no entries.
    auto& list = part[page_command_name(manifest_key, command)];
    for (const ExecutionContext& context : grant.contexts) {
      // The entries of one grant share window, web-view and scope data and differ only in context.
      // A local capability with two remote URLs gives three entries per command.
      list.push_back(AccessEntry{context, grant.windows, grant.webviews, scope});
    }
  }
}

}  // namespace

std::expected<PermissionRef, std::string> parse_permission_identifier(std::string_view text) {
  const auto fail = [&] { return std::unexpected("invalid permission identifier \"" + std::string(text) + "\""); };
  const std::size_t colon = text.find(':');
  // With no colon the whole text names a permission of the application's manifest: "allow-notify"
  // becomes {"__app__", "allow-notify"}.
  if (colon == std::string_view::npos) {
    if (!is_identifier(text, false)) return fail();
    return PermissionRef{std::string(kAppManifestKey), std::string(text)};
  }
  const std::string_view key = text.substr(0, colon);
  // Only the first colon splits. In "a:b:c" the name "b:c" is rejected because ":" is not an
  // identifier character.
  const std::string_view name = text.substr(colon + 1);
  if (!is_identifier(key, true) || !is_identifier(name, false)) return fail();
  return PermissionRef{std::string(key), std::string(name)};
}

std::expected<AccessTable, std::string> resolve_capability(const ManifestTable& manifests,
                                                           const Capability& capability) {
  AccessTable table;
  // A capability for another platform yields an empty table, and its patterns and permissions are
  // never checked.
  if (!applies_here(capability.platforms)) return table;

  const auto contexts = contexts_of(capability);
  if (!contexts) return std::unexpected(contexts.error());
  const auto windows = parse_all<LabelPattern>(capability.windows);
  if (!windows) return std::unexpected(windows.error());
  const auto webviews = parse_all<LabelPattern>(capability.webviews);
  if (!webviews) return std::unexpected(webviews.error());
  const Grant grant{*contexts, *windows, *webviews};

  for (const std::string& identifier : capability.permissions) {
    const auto ref = parse_permission_identifier(identifier);
    if (!ref) return std::unexpected(ref.error());
    const auto manifest = manifests.find(ref->manifest);
    if (manifest == manifests.end()) {
      return std::unexpected("capability \"" + capability.identifier + "\": no permission manifest \"" +
                             ref->manifest + "\"");
    }
    const Permission* permission = find_permission(manifest->second, ref->permission);
    if (permission == nullptr) {
      return std::unexpected("capability \"" + capability.identifier + "\": permission \"" + identifier +
                             "\" not found");
    }
    // A permission for another platform is skipped only after it was found. An unknown one is
    // still an error.
    if (!applies_here(permission->platforms)) continue;
    std::optional<ScopeRef> scope;
    // The scope reference keeps the identifier exactly as the capability wrote it.
    if (permission->scope) scope = ScopeRef{identifier};
    // Both lists are added. The allow-deny manifests fill only one of them per permission.
    add_entries(table.allowed, permission->allowed_commands, ref->manifest, grant, scope);
    add_entries(table.denied, permission->denied_commands, ref->manifest, grant, scope);
  }
  return table;
}

std::expected<AccessTable, std::string> resolve_capabilities(const ManifestTable& manifests,
                                                             std::span<const Capability> capabilities) {
  AccessTable table;
  for (const Capability& capability : capabilities) {
    auto resolved = resolve_capability(manifests, capability);
    // An error from any capability discards the whole table, including the capabilities already
    // merged.
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    merge_into(table, std::move(*resolved));
  }
  return table;
}

void merge_into(AccessTable& into, AccessTable from) {
  const auto append = [](CommandEntries& to, CommandEntries& entries) {
    for (auto& [command, list] : entries) {
      auto& target = to[command];
      // Entries go to the end of each command's existing list, so earlier grants stay first.
      std::ranges::move(list, std::back_inserter(target));
    }
  };
  append(into.allowed, from.allowed);
  append(into.denied, from.denied);
}

}  // namespace platform::acl
