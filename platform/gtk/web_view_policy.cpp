#include "platform/gtk/web_view_policy.h"

#include <optional>
#include <utility>

#include "platform/gtk/callback_guard.h"

namespace platform::gtk {

namespace {

// What one web view's callbacks share; freed with the last of them.
struct PolicyState {
  WebViewPolicy policy;
  // The top-level URL last let through at its decision, so its request is not asked again.
  std::optional<std::string> decided;
};

constexpr const char* kAboutBlank = "about:blank";

bool decided_at_request(WebKitNavigationType type) {
  return type != WEBKIT_NAVIGATION_TYPE_OTHER;
}

std::string uri_of(WebKitNavigationAction* action) {
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri == nullptr ? std::string() : std::string(uri);
}

gboolean decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) noexcept {
  return guard_callback("a navigation handler", [&]() -> gboolean {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      return FALSE;  // new windows are answered at "create"; responses are the engine's
    }
    auto& state = *static_cast<PolicyState*>(data);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (!decided_at_request(webkit_navigation_action_get_navigation_type(action))) {
      return FALSE;
    }
    std::string url = uri_of(action);
    if (!state.policy.navigation(url)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    state.decided = std::move(url);
    return FALSE;
  });
}

// A redirect of the top-level load is judged by where it leads.
void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
  guard_callback("a navigation handler", [&] {
    if (event != WEBKIT_LOAD_REDIRECTED) {
      return;
    }
    auto& state = *static_cast<PolicyState*>(data);
    state.decided.reset();
    const gchar* uri = webkit_web_view_get_uri(view);
    if (!state.policy.navigation(uri == nullptr ? std::string() : std::string(uri))) {
      webkit_web_view_stop_loading(view);
    }
  });
}

// Navigations decided only when they load (a page's script setting location, among others) are
// judged when the top-level document's request starts: until the load commits, the view's URI
// still names the page being left, while the request names the page being loaded.
void resource_load_started_cb(WebKitWebView* view, WebKitWebResource* resource,
                              WebKitURIRequest* request, gpointer data) noexcept {
  guard_callback("a navigation handler", [&] {
    if (resource != webkit_web_view_get_main_resource(view)) {
      return;  // a subresource, or a frame's document: not subject to the rule
    }
    auto& state = *static_cast<PolicyState*>(data);
    const gchar* uri = webkit_uri_request_get_uri(request);
    const std::string url = uri == nullptr ? std::string() : std::string(uri);
    if (std::exchange(state.decided, std::nullopt) == url) {
      return;
    }
    if (!state.policy.navigation(url)) {
      webkit_web_view_stop_loading(view);
    }
  });
}

GtkWidget* create_cb(WebKitWebView*, WebKitNavigationAction* action, gpointer data) noexcept {
  return guard_callback("a new-window handler", [&]() -> GtkWidget* {
    auto& state = *static_cast<PolicyState*>(data);
    std::string url = uri_of(action);
    if (url.empty()) {
      url = kAboutBlank;
    }
    WebKitWebView* popup = state.policy.new_window(url);
    return popup == nullptr ? nullptr : GTK_WIDGET(popup);
  });
}

constexpr const char* kStateKey = "korvana-web-view-policy";

void free_state(gpointer data) noexcept { delete static_cast<PolicyState*>(data); }

}  // namespace

void connect_web_view_policy(WebKitWebView* view, WebViewPolicy policy) {
  // The view owns the state: its handlers go when it is disposed, the state when it is finalised.
  auto* state = new PolicyState{std::move(policy), std::nullopt};
  g_object_set_data_full(G_OBJECT(view), kStateKey, state, &free_state);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&decide_policy_cb), state);
  g_signal_connect(view, "load-changed", G_CALLBACK(&load_changed_cb), state);
  g_signal_connect(view, "resource-load-started", G_CALLBACK(&resource_load_started_cb), state);
  g_signal_connect(view, "create", G_CALLBACK(&create_cb), state);
}

}  // namespace platform::gtk
