// Handing a URL the system does not show to the desktop.
#pragma once

#include "platform/app/app_handle.h"
#include "platform/url/url.h"

namespace korvana {

// True for the only schemes that ever leave the system: "tel", "http", "https" and "mailto".
[[nodiscard]] bool opens_externally(const platform::url::Url& url);

// For those schemes, asks the desktop's default handler to open the URL's serialisation; an error
// is ignored. Any other scheme: nothing.
void open_externally(const platform::AppHandle& app, const platform::url::Url& url);

}  // namespace korvana
