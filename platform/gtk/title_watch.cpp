#include "platform/gtk/title_watch.h"

#include <chrono>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/glib/owned.h"
#include "platform/glib/timeout.h"
#include "platform/gtk/callback_guard.h"
#include "platform/gtk/page_title.h"

namespace platform::gtk {

namespace {

constexpr const char* kStateKey = "korvana-title-watch";
// A world of its own: the page's scripts cannot redefine what is read there.
constexpr const char* kReadingWorld = "korvana-title";
constexpr std::string_view kReadTitle = "document.title";
// How long the blank of a load that goes on is held before the page is asked.
constexpr std::chrono::milliseconds kBlankHold{1000};

// What one web view's callbacks share; freed when the view is finalised.
struct WatchState {
  std::function<void(const std::string&)> on_title;
  PageTitle title;
  WebKitWebView* view = nullptr;  // not owned: the state lives inside the view
  glib::Timeout hold_bound;
};

WatchState* state_of(WebKitWebView* view) {
  return static_cast<WatchState*>(g_object_get_data(G_OBJECT(view), kStateKey));
}

std::string engine_title(WebKitWebView* view) {
  const gchar* title = webkit_web_view_get_title(view);
  return title == nullptr ? std::string() : std::string(title);
}

void hand_on(const WatchState& state, const std::optional<std::string>& title) {
  if (title) {
    state.on_title(*title);
  }
}

// The task holds the view, so its state is still there when the answer comes.
void page_title_read_cb(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  guard_callback("a title handler", [&] {
    auto* view = WEBKIT_WEB_VIEW(source);
    const auto load = static_cast<PageTitle::Load>(GPOINTER_TO_SIZE(data));
    GError* raw_error = nullptr;
    const auto value = glib::GObjectRef<JSCValue>::adopt(
        webkit_web_view_evaluate_javascript_finish(view, result, &raw_error));
    const glib::GErrorPtr error(raw_error);
    WatchState* state = state_of(view);
    if (state == nullptr) {
      return;
    }
    // Unanswered: the engine's title stands for the page's.
    std::string title = engine_title(view);
    if (value && jsc_value_is_string(value.get()) != FALSE) {
      const glib::GCharsPtr text(jsc_value_to_string(value.get()));
      title = text ? text.get() : "";
    }
    hand_on(*state, state->title.page_answered(load, title));
  });
}

void ask_page_title(WebKitWebView* view, PageTitle::Load load) {
  webkit_web_view_evaluate_javascript(view, kReadTitle.data(),
                                      static_cast<gssize>(kReadTitle.size()), kReadingWorld,
                                      nullptr, nullptr, &page_title_read_cb,
                                      GSIZE_TO_POINTER(static_cast<gsize>(load)));
}

gboolean hold_bound_cb(gpointer data) noexcept {
  return guard_callback("a title handler", [data] {
    auto& state = *static_cast<WatchState*>(data);
    state.hold_bound.fired();
    if (const auto load = state.title.holding()) {
      ask_page_title(state.view, *load);
    }
    return G_SOURCE_REMOVE;
  });
}

void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
  guard_callback("a title handler", [&] {
    auto& state = *static_cast<WatchState*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
      state.hold_bound.stop();
      state.title.load_started();
    } else if (event == WEBKIT_LOAD_FINISHED) {
      state.hold_bound.stop();
      if (const auto load = state.title.load_finished()) {
        ask_page_title(view, *load);
      }
    }
  });
}

void title_changed_cb(WebKitWebView* view, GParamSpec*, gpointer data) noexcept {
  guard_callback("a title handler", [&] {
    auto& state = *static_cast<WatchState*>(data);
    hand_on(state, state.title.reported(engine_title(view)));
    if (state.title.holding() && !state.hold_bound.running()) {
      state.hold_bound.start(kBlankHold, &hold_bound_cb, &state);
    }
  });
}

// A task still under way can keep the view past its destruction: nothing is asked of it then.
void destroy_cb(WebKitWebView*, gpointer data) noexcept {
  static_cast<WatchState*>(data)->hold_bound.stop();
}

void free_state(gpointer data) noexcept { delete static_cast<WatchState*>(data); }

}  // namespace

void watch_titles(WebKitWebView* view, std::function<void(const std::string& title)> on_title) {
  auto* state = new WatchState{std::move(on_title), PageTitle{}, view, {}};
  g_object_set_data_full(G_OBJECT(view), kStateKey, state, &free_state);
  g_signal_connect(view, "load-changed", G_CALLBACK(&load_changed_cb), state);
  g_signal_connect(view, "notify::title", G_CALLBACK(&title_changed_cb), state);
  g_signal_connect(view, "destroy", G_CALLBACK(&destroy_cb), state);
}

}  // namespace platform::gtk
