// The engine's navigation and new-window requests of one web view, put to the shell.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace platform::gtk {

struct WebViewPolicy {
  // A top-level navigation; false cancels it.
  std::function<bool(const std::string& url)> navigation;
  // A page's request for a new window ("about:blank" when it names no URL): the web view built for
  // it, related to the asking one, or null to deny.
  std::function<WebKitWebView*(const std::string& url)> new_window;
};

// Puts `view`'s navigations and new-window requests to `policy` for as long as the view lives.
//
// WebKitGTK's navigation decision does not say which frame navigates. Link clicks, form
// submissions, back/forward and reload are asked about at the decision, before any request
// leaves. The other kind (a script setting location, a redirect, and also every frame loading
// its document) is asked about when the main frame starts loading it, the one point that is
// sure to be top-level; a refusal there stops the load.
void connect_web_view_policy(WebKitWebView* view, WebViewPolicy policy);

}  // namespace platform::gtk
