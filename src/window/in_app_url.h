// Which URLs the system's windows may show.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/app/app_handle.h"
#include "platform/url/url.h"
#include "src/settings/types.h"

namespace korvana {

// True for the local asset origin (http on its host, and the shell's own asset scheme) and
// "about"; with a workspace, also for its origin and for https URLs whose host (with ":" and the
// port when it is not 443) is exactly its authHost or officeHost. A "blob" URL is in-app when the
// URL inside it is, "about" aside.
[[nodiscard]] bool is_in_app_url(const platform::url::Url& url,
                                 const std::optional<Workspace>& workspace);

// The same rule for a matcher of URL text: regular expressions, each matching from the start of
// a serialised URL (as the URL Standard writes it), that together match exactly the URLs
// is_in_app_url accepts with `workspace`. They keep to the common subset of ECMAScript and of
// WebKit's content rule lists (no "|", no counted repetition) and are meant case-sensitive.
[[nodiscard]] std::vector<std::string> in_app_url_patterns(
    const std::optional<Workspace>& workspace);

// is_in_app_url for the active workspace, decided while its lock is held.
[[nodiscard]] bool is_in_app_url(const platform::AppHandle& app, const platform::url::Url& url);

// The workspace's own part of is_in_app_url: its origin and its https hosts, not the local pages.
[[nodiscard]] bool is_workspace_url(const platform::url::Url& url,
                                    const std::optional<Workspace>& workspace);
[[nodiscard]] bool is_workspace_url(const platform::AppHandle& app, const platform::url::Url& url);

}  // namespace korvana
