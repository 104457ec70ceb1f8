// Windows built for a page's new-window request.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace platform::gtk {

// A web view related to `opener`'s: same web process and session, and the asking page's
// window.opener once it is handed to the engine from "create".
[[nodiscard]] WebKitWebView* new_related_web_view(WebKitWebView* opener,
                                                  WebKitUserContentManager* scripts);

// The engine reports the geometry the page asked for only once the new page is ready to show:
// then the requested inner size and position are applied (the minimum size stays) and, when
// `visible`, the view's window is shown. Unrequested coordinates come as 0, so (0, 0) keeps the
// desktop's placement; an unrequested size comes as the window's own.
void show_when_ready(WebKitWebView* view, bool visible);

// A page's window.close() closes the view's window as its close button does. Only for windows a
// page opened: browsers, too, let a script close only the windows that script opened.
void close_on_page_request(WebKitWebView* view);

}  // namespace platform::gtk
