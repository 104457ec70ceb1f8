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
// WebKitGTK's navigation decision does not say which frame navigates, so top-level navigations
// are left to a content rule list of the top frame (navigation_filter.h): it stops a load of
// every kind (link, form, script, redirect, a scheme the engine cannot load) before its request
// leaves, and the engine reports that as a failed load of the main frame only. That failure is
// the point where the URL is put to the shell, which hands a refused one out; the page shown
// stays as it was. Frames are never judged.
//
// Without a rule list top-level navigations are not checked.
void connect_web_view_policy(WebKitWebView* view, WebViewPolicy policy);

// A rule list is being put in place for the connected `view`: until top_level_check_ready its
// navigations wait, the shell's own asset pages excepted (the launcher need not wait), so none
// can leave before the list does its work.
void await_top_level_check(WebKitWebView* view);

// The awaited rule list is in place (true), or could not be made (false): then every
// navigation, a frame's too, is judged at its decision, the stricter road. Navigations that
// waited go on.
void top_level_check_ready(WebKitWebView* view, bool in_place);

}  // namespace platform::gtk
