// The window "main" brought to the front, and the launcher page's address: shared by the tray,
// deep links and second starts.
#pragma once

#include <optional>
#include <string_view>

#include "platform/app/app_handle.h"
#include "platform/app/window.h"
#include "platform/url/url.h"

namespace korvana {

// The launcher page on the local asset origin, with `query` as its query, or with none when
// `query` is empty. An address that does not parse is fatal ("valid url").
[[nodiscard]] platform::url::Url launcher_url(std::string_view query);

// Unminimizes, shows and focuses "main", each step tried even when an earlier one failed;
// none when there is no "main".
std::optional<platform::Window> show_main_window(const platform::AppHandle& app);

}  // namespace korvana
