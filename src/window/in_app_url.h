// Which URLs the system's windows may show.
#pragma once

#include <optional>

#include "platform/app/app_handle.h"
#include "platform/url/url.h"
#include "src/settings/types.h"

namespace korvana {

// True for the local asset origin (http on its host, and the shell's own asset scheme), "blob"
// and "about"; with a workspace, also for its origin and for https URLs whose host (with ":" and
// the port when it is not 443) is exactly its authHost or officeHost.
[[nodiscard]] bool is_in_app_url(const platform::url::Url& url,
                                 const std::optional<Workspace>& workspace);

// is_in_app_url for the active workspace, decided while its lock is held.
[[nodiscard]] bool is_in_app_url(const platform::AppHandle& app, const platform::url::Url& url);

}  // namespace korvana
