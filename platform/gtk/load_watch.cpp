#include "platform/gtk/load_watch.h"

#include <chrono>
#include <memory>
#include <utility>

#include "platform/glib/owned.h"
#include "platform/glib/timeout.h"
#include "platform/gtk/callback_guard.h"

namespace platform::gtk {

namespace {

constexpr const char* kStateKey = "korvana-load-watch";

// How long a load whose main resource has failed may still take to commit or fail. WebKitGTK 2.50
// leaves a load that a server redirected to a file URL hanging there, the page's scripts stopped.
constexpr std::chrono::milliseconds kFailedResourceGrace{1000};

// What one web view's callbacks share; freed when the view is finalised.
struct WatchState {
  LoadWatch watch;
  WebKitWebView* view = nullptr;  // not owned: the state lives inside the view
  glib::Timeout commit_timer;     // the time limit of the current load, while it runs
};

// A failure on its way to the main loop; holds the view so it outlives the wait.
struct PendingFailure {
  glib::GObjectRef<WebKitWebView> view;
  std::string uri;
};

gboolean report_failure_cb(gpointer data) noexcept {
  return guard_callback("a page-load handler", [data] {
    const std::unique_ptr<PendingFailure> pending(static_cast<PendingFailure*>(data));
    auto* state =
        static_cast<WatchState*>(g_object_get_data(G_OBJECT(pending->view.get()), kStateKey));
    if (state != nullptr && state->watch.on_failed) {
      state->watch.on_failed(pending->uri);
    }
    return G_SOURCE_REMOVE;
  });
}

void report_later(WatchState& state, std::string uri) {
  auto* pending = new PendingFailure{glib::GObjectRef<WebKitWebView>::retain(state.view),
                                     std::move(uri)};
  g_idle_add(&report_failure_cb, pending);
}

// The page being loaded, its main resource first: until the load commits, the view's URI still
// names the page shown when a page's script started the load; and a failure names the target of
// a redirect the engine refused to follow (data:, about:), where the page that failed is the one
// that redirected.
std::string loading_uri(WebKitWebView* view, const gchar* failing_uri = nullptr) {
  const gchar* uri = nullptr;
  if (WebKitWebResource* resource = webkit_web_view_get_main_resource(view)) {
    uri = webkit_web_resource_get_uri(resource);
  }
  if (uri == nullptr) {
    uri = failing_uri;
  }
  if (uri == nullptr) {
    uri = webkit_web_view_get_uri(view);
  }
  return uri == nullptr ? std::string() : std::string(uri);
}

gboolean commit_limit_cb(gpointer data) noexcept {
  return guard_callback("a page-load time limit", [data] {
    auto& state = *static_cast<WatchState*>(data);
    state.commit_timer.fired();
    std::string uri = loading_uri(state.view);
    // The stop ends the load as a cancellation, which is not reported again.
    webkit_web_view_stop_loading(state.view);
    report_later(state, std::move(uri));
    return G_SOURCE_REMOVE;
  });
}

void start_timer(WatchState& state, std::chrono::milliseconds limit) {
  state.commit_timer.start(limit, &commit_limit_cb, &state);
}

void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer data) noexcept {
  guard_callback("a page-load handler", [&] {
    auto& state = *static_cast<WatchState*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
      state.commit_timer.stop();
      if (state.watch.commit_limit) {
        start_timer(state, *state.watch.commit_limit);
      }
    } else if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
      // A load can end without committing: one stopped before its request left finishes so.
      state.commit_timer.stop();
    }
  });
}

// The main resource of a load still under its time limit has failed: the load can no longer
// commit, and normally fails at once; one that does not is ended soon, not at the limit.
void main_resource_failed_cb(WebKitWebResource* resource, GError*, gpointer data) noexcept {
  guard_callback("a page-load handler", [&] {
    auto* view = static_cast<WebKitWebView*>(data);
    auto* state = static_cast<WatchState*>(g_object_get_data(G_OBJECT(view), kStateKey));
    if (state != nullptr && state->commit_timer.running() &&
        resource == webkit_web_view_get_main_resource(view)) {
      start_timer(*state, kFailedResourceGrace);
    }
  });
}

void resource_load_started_cb(WebKitWebView* view, WebKitWebResource* resource,
                              WebKitURIRequest*, gpointer) noexcept {
  guard_callback("a page-load handler", [&] {
    if (resource == webkit_web_view_get_main_resource(view)) {
      // Disconnected when the view goes, whose state the handler reads.
      g_signal_connect_object(resource, "failed", G_CALLBACK(&main_resource_failed_cb), view,
                              G_CONNECT_DEFAULT);
    }
  });
}

bool is_cancellation(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) != FALSE ||
         g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) != FALSE;
}

gboolean load_failed_cb(WebKitWebView*, WebKitLoadEvent, const gchar* failing_uri, GError* error,
                        gpointer data) noexcept {
  return guard_callback("a page-load handler", [&]() -> gboolean {
    auto& state = *static_cast<WatchState*>(data);
    state.commit_timer.stop();
    if (is_cancellation(error)) {
      return FALSE;
    }
    report_later(state, loading_uri(state.view, failing_uri));
    // The engine's error page would come after any page the shell loads in its place.
    return state.watch.commit_limit ? TRUE : FALSE;
  });
}

// A failure on its way keeps the view past its destruction: its time limit ends with it.
void destroy_cb(WebKitWebView*, gpointer data) noexcept {
  static_cast<WatchState*>(data)->commit_timer.stop();
}

void free_state(gpointer data) noexcept { delete static_cast<WatchState*>(data); }

}  // namespace

void watch_loads(WebKitWebView* view, LoadWatch watch) {
  auto* state = new WatchState{std::move(watch), view, {}};
  g_object_set_data_full(G_OBJECT(view), kStateKey, state, &free_state);
  g_signal_connect(view, "load-changed", G_CALLBACK(&load_changed_cb), state);
  g_signal_connect(view, "load-failed", G_CALLBACK(&load_failed_cb), state);
  g_signal_connect(view, "destroy", G_CALLBACK(&destroy_cb), state);
  if (state->watch.commit_limit) {
    g_signal_connect(view, "resource-load-started", G_CALLBACK(&resource_load_started_cb),
                     nullptr);
  }
}

}  // namespace platform::gtk
