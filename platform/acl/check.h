// The check that every page call passes before it reaches a command.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/access_table.h"
#include "platform/url/url.h"

namespace platform::acl {

// The shell's local asset origin: URLs with this scheme and host (and no port) are local pages.
struct LocalOrigin {
  std::string scheme;
  std::string host;

  [[nodiscard]] bool contains(const platform::url::Url& url) const;
  // False for text that is not a URL.
  [[nodiscard]] bool contains(std::string_view url_text) const;
};

// One call as the page bridge received it.
struct PageCall {
  std::string_view command;        // as the page sent it
  std::string_view window_label;   // of the calling page's window
  std::string_view webview_label;  // of the calling page's web view
  // The calling document's address or origin as the engine reports it (never taken from the
  // page's own message); text that is not a URL (such as "null") matches no entry.
  std::string_view url;
  // The address of the web view's top-level document, when the transport knows it. A page of
  // the local asset origin counts as local only while it is that top-level document: framed by
  // another page it is judged as a remote page, which no entry for the local origin admits.
  std::optional<std::string_view> top_level_url = std::nullopt;
};

// The text a refused call is answered with.
[[nodiscard]] std::string not_allowed_message(std::string_view command);

// Denied entries first, then the allowed entries whose context and labels match the call. A call
// that no entry admits is refused, whatever its name: the application's own commands, the
// facilities' "plugin:" commands and names that no handler knows alike. The error is the text
// the page receives.
[[nodiscard]] std::expected<std::vector<AccessEntry>, std::string> check_call(const AccessTable& table,
                                                                              const LocalOrigin& local,
                                                                              const PageCall& call);

}  // namespace platform::acl
