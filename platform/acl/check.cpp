/*
 * Decides whether a page call may reach its command. context_of first classes the call's address
 * as local, remote with a parsed URL, or neither. Next the denied entries for the command name are
 * searched, and any match refuses the call even when an allow entry also matches. Deny entries are
 * matched on context only, allow entries on context and on a window or web-view label. The
 * admitted allow entries are returned so the caller can read their scope references.
 */
#include "platform/acl/check.h"

#include <algorithm>
#include <optional>

namespace platform::acl {

namespace {

// The call's side: local, or remote with its parsed URL (none when the text is not a URL).
struct CallContext {
  bool local = false;
  std::optional<platform::url::Url> url;
};

CallContext context_of(const LocalOrigin& local, const PageCall& call) {
  auto url = platform::url::Url::parse(call.url);
  // Text that does not parse is neither local nor a URL, so context_matches fails for every entry
  // and the call is always refused.
  if (!url) return {};
  // When the top-level address is unknown, a local URL counts as local on its own.
  const bool top_level_local = !call.top_level_url || local.contains(*call.top_level_url);
  // A local page under a non-local top-level document keeps its URL and is judged as remote.
  if (local.contains(*url) && top_level_local) return {.local = true, .url = std::nullopt};
  return {.local = false, .url = std::move(*url)};
}

bool context_matches(const ExecutionContext& entry, const CallContext& call) {
  if (std::holds_alternative<LocalContext>(entry)) return call.local;
  // A local call never matches a remote pattern, even one that would match its address.
  return !call.local && call.url && std::get<RemoteContext>(entry).url.matches(*call.url);
}

bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [&](const LabelPattern& p) { return p.matches(label); });
}

const std::vector<AccessEntry>* entries_for(const CommandEntries& part, std::string_view command) {
  const auto it = part.find(command);
  return it == part.end() ? nullptr : &it->second;
}

}  // namespace

bool LocalOrigin::contains(const platform::url::Url& url) const {
  // Any explicit port makes the URL non-local, even with the local scheme and host.
  return url.scheme() == scheme && url.hostname() == host && url.port().empty();
}

bool LocalOrigin::contains(std::string_view url_text) const {
  const auto url = platform::url::Url::parse(url_text);
  return url && contains(*url);
}

std::string not_allowed_message(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::expected<std::vector<AccessEntry>, std::string> check_call(const AccessTable& table,
                                                                const LocalOrigin& local,
                                                                const PageCall& call) {
  const CallContext context = context_of(local, call);

  if (const auto* denied = entries_for(table.denied, call.command)) {
    // Labels play no part here: a deny entry refuses the call whenever its context matches.
    const bool refused = std::ranges::any_of(
        *denied, [&](const AccessEntry& entry) { return context_matches(entry.context, context); });
    if (refused) return std::unexpected(not_allowed_message(call.command));
  }

  std::vector<AccessEntry> admitted;
  if (const auto* allowed = entries_for(table.allowed, call.command)) {
    for (const AccessEntry& entry : *allowed) {
      // Either label is enough. An entry with neither window nor web-view patterns never admits a
      // call.
      if (context_matches(entry.context, context) &&
          (any_matches(entry.webviews, call.webview_label) || any_matches(entry.windows, call.window_label))) {
        admitted.push_back(entry);
      }
    }
  }
  // A command with no allow entries and one whose entries all fail to match are refused with the
  // same text.
  if (admitted.empty()) return std::unexpected(not_allowed_message(call.command));
  return admitted;
}

}  // namespace platform::acl
