#include "platform/gtk/web_view_policy.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app/asset.h"
#include "platform/glib/owned.h"
#include "platform/gtk/callback_guard.h"

namespace platform::gtk {

namespace {

using glib::GObjectRef;

enum class Road {
  free,       // nothing judged
  waiting,    // the rule list is on its way; navigations wait for it
  rule_list,  // the rule list stops what the shell refuses
  decisions,  // no rule list: navigations are judged at their decision, or at their request
};

// What one web view's callbacks share; freed with the view.
struct PolicyState {
  WebViewPolicy policy;
  Road road = Road::free;
  std::vector<GObjectRef<WebKitPolicyDecision>> held;
  // Of the current top-level load: the request that left for it, and where the latest redirect
  // led. A blocked redirect fails under the URL it left, whose request did leave; a load blocked
  // at once sent none.
  std::optional<std::string> sent_request;
  std::optional<std::string> redirect_target;
  // Without a rule list: the top-level URL last let through at its decision, so its request is
  // not judged again.
  std::optional<std::string> decided;
};

constexpr const char* kStateKey = "korvana-web-view-policy";
constexpr const char* kAboutBlank = "about:blank";

// WebKit's code for a load its content rule list blocked (WebKitGTK 2.50 names no constant).
constexpr int kBlockedByContentRules = 104;

PolicyState* state_of(WebKitWebView* view) {
  return static_cast<PolicyState*>(g_object_get_data(G_OBJECT(view), kStateKey));
}

std::string uri_of(WebKitNavigationAction* action) {
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri == nullptr ? std::string() : std::string(uri);
}

// The shell's own pages load while the rule list is on its way: the launcher must not wait.
bool is_asset_page(const std::string& url) {
  return url.starts_with(std::string(kAssetScheme) + ":");
}

bool is_web_url(std::string_view url) {
  return url.starts_with("http:") || url.starts_with("https:");
}

// The road without a rule list: the navigation goes on only when the shell lets it. A decision
// does not say whether a frame navigates, and frames are never judged nor handed out: a web load
// goes on here and, if it is the top level's, is judged when its request starts (the request
// has then left; only the rule list stops it sooner). Other schemes never load in a frame.
void judge(PolicyState& state, WebKitPolicyDecision* decision) {
  std::string url = uri_of(webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  if (is_web_url(url)) {
    webkit_policy_decision_use(decision);
    return;
  }
  if (state.policy.navigation(url)) {
    state.decided = std::move(url);
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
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
    if (webkit_navigation_action_is_redirect(action) != FALSE) {
      state.redirect_target = uri_of(action);
    }
    switch (state.road) {
      case Road::waiting:
        if (is_asset_page(uri_of(action))) {
          return FALSE;
        }
        state.held.push_back(GObjectRef<WebKitPolicyDecision>::retain(decision));
        return TRUE;
      case Road::decisions:
        judge(state, decision);
        return TRUE;
      case Road::free:
      case Road::rule_list:
        return FALSE;
    }
    return FALSE;
  });
}

void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
  guard_callback("a navigation handler", [&] {
    auto& state = *static_cast<PolicyState*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
      state.sent_request.reset();
      state.redirect_target.reset();
    } else if (event == WEBKIT_LOAD_REDIRECTED) {
      // A redirect the rule list let through: its request left too.
      const gchar* uri = webkit_web_view_get_uri(view);
      state.sent_request = uri == nullptr ? std::string() : std::string(uri);
      if (state.road == Road::decisions && !state.policy.navigation(*state.sent_request)) {
        webkit_web_view_stop_loading(view);
      }
    }
  });
}

void resource_load_started_cb(WebKitWebView* view, WebKitWebResource* resource,
                              WebKitURIRequest* request, gpointer data) noexcept {
  guard_callback("a navigation handler", [&] {
    const gchar* uri = webkit_uri_request_get_uri(request);
    if (resource != webkit_web_view_get_main_resource(view) || uri == nullptr) {
      return;
    }
    auto& state = *static_cast<PolicyState*>(data);
    state.sent_request = uri;
    if (state.road == Road::decisions && std::exchange(state.decided, std::nullopt) != uri &&
        !state.policy.navigation(uri)) {
      webkit_web_view_stop_loading(view);
    }
  });
}

// The URL the rule list refused: a redirect's target when what failed is a request that left.
std::string refused_target(PolicyState& state, const gchar* failing_uri) {
  std::string failed = failing_uri == nullptr ? std::string() : std::string(failing_uri);
  auto redirect = std::exchange(state.redirect_target, std::nullopt);
  if (redirect && state.sent_request == failed) {
    return std::move(*redirect);
  }
  return failed;
}

// A top-level load the rule list stopped: nothing of it left the process and the page shown is
// untouched. The shell hands the URL out; returning TRUE keeps the engine's error page and the
// page-load handlers (the offline screen) away.
gboolean load_failed_cb(WebKitWebView*, WebKitLoadEvent, const gchar* failing_uri, GError* error,
                        gpointer data) noexcept {
  return guard_callback("a navigation handler", [&]() -> gboolean {
    if (!g_error_matches(error, WEBKIT_POLICY_ERROR, kBlockedByContentRules)) {
      return FALSE;
    }
    auto& state = *static_cast<PolicyState*>(data);
    (void)state.policy.navigation(refused_target(state, failing_uri));
    return TRUE;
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

void free_state(gpointer data) noexcept { delete static_cast<PolicyState*>(data); }

}  // namespace

void connect_web_view_policy(WebKitWebView* view, WebViewPolicy policy) {
  // The view owns the state: its handlers go when it is disposed, the state when it is finalised.
  auto* state = new PolicyState{.policy = std::move(policy),
                                .road = Road::free,
                                .held = {},
                                .sent_request = std::nullopt,
                                .redirect_target = std::nullopt,
                                .decided = std::nullopt};
  g_object_set_data_full(G_OBJECT(view), kStateKey, state, &free_state);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&decide_policy_cb), state);
  g_signal_connect(view, "load-changed", G_CALLBACK(&load_changed_cb), state);
  g_signal_connect(view, "resource-load-started", G_CALLBACK(&resource_load_started_cb), state);
  g_signal_connect(view, "load-failed", G_CALLBACK(&load_failed_cb), state);
  g_signal_connect(view, "create", G_CALLBACK(&create_cb), state);
}

void await_top_level_check(WebKitWebView* view) {
  if (PolicyState* state = state_of(view); state != nullptr && state->road == Road::free) {
    state->road = Road::waiting;
  }
}

void top_level_check_ready(WebKitWebView* view, bool in_place) {
  PolicyState* state = state_of(view);
  if (state == nullptr || state->road != Road::waiting) {
    return;
  }
  state->road = in_place ? Road::rule_list : Road::decisions;
  for (const auto& decision : std::exchange(state->held, {})) {
    if (in_place) {
      webkit_policy_decision_use(decision.get());
    } else {
      judge(*state, decision.get());
    }
  }
}

}  // namespace platform::gtk
