/*
 * Implements the Runtime interface on GTK 3 and WebKitGTK, with all work on the GLib main loop.
 * initialize must come first: it opens the display, decides acceleration, builds the shared web
 * context with its schemes and starts the tray-host watch. Each window is a NativeWindow held in
 * windows_ under its label, and its address is the data of its signal handlers, which report to
 * the RuntimeHost. forget drops a window on its destroy signal. A page's new-window request is
 * answered synchronously through popup_request_, which create_window reads while the host builds
 * the popup.
 */
#include "platform/gtk/gtk_runtime.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gtk/asset_scheme.h"
#include "platform/glib/owned.h"
#include "platform/gtk/callback_guard.h"
#include "platform/gtk/display_deadline.h"
#include "platform/gtk/engine_acceleration.h"
#include "platform/gtk/fd_watch.h"
#include "platform/gtk/gl_renderer.h"
#include "platform/gtk/load_watch.h"
#include "platform/gtk/navigation_filter.h"
#include "platform/gtk/permission_kinds.h"
#include "platform/gtk/popup_window.h"
#include "platform/gtk/process_info.h"
#include "platform/gtk/status_notifier_item.h"
#include "platform/gtk/title_watch.h"
#include "platform/gtk/tray_host_watch.h"
#include "platform/gtk/user_attention.h"
#include "platform/gtk/web_view_policy.h"
#include "platform/gtk/window_geometry.h"
#include "platform/ipc/webkit/webkit_bridge.h"
#include "platform/opener/default_handler.h"
#include "platform/toast/freedesktop/desktop_notifier.h"
#include "platform/webkit/owned.h"

namespace platform::gtk {

namespace {

using glib::GObjectRef;

class GtkRuntime;

// One window and its web view; the address is stable while the window is open, so signal
// handlers get it as their data.
struct NativeWindow {
  // Lets the static signal callbacks reach the runtime and its host from the window's data pointer
  // alone.
  GtkRuntime* runtime = nullptr;
  std::string label;
  GObjectRef<GtkWindow> window;
  WebKitWebView* web_view = nullptr;  // owned by the window's widget tree
  // The last geometry reported, so a configure event that changes one of them reports only it.
  std::optional<Moved> position;
  std::optional<Resized> size;
};

// gdk_pixbuf_new_from_bytes takes 8 bits per sample for RGB with alpha.
constexpr int kBitsPerSample = 8;

// An X server busy accepting a burst of clients (many programs starting at login) can refuse a
// connection now and then; a few tries keep that from ending the start.
constexpr int kDisplayOpenAttempts = 5;
constexpr std::chrono::milliseconds kDisplayOpenRetryDelay{100};

bool open_display() {
  // Up to 5 tries with a 100 ms sleep between them, so a display that keeps refusing fails after 4
  // sleeps; a try whose display hangs ends the process through the display deadline instead.
  for (int attempt = 1;; ++attempt) {
    if (gtk_init_check_in_time()) {
      return true;
    }
    if (attempt == kDisplayOpenAttempts) {
      return false;
    }
    std::this_thread::sleep_for(kDisplayOpenRetryDelay);
  }
}

// Maps the engine's request subclass to the shell's request form. A request matched by none of the
// checks gives a default-built EngineRequest.
EngineRequest engine_request_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    return EngineRequest{
        .type = RequestType::user_media,
        .audio = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
        .video = webkit_user_media_permission_is_for_video_device(media) != FALSE,
        .display = webkit_user_media_permission_is_for_display_device(media) != FALSE,
    };
  }
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    return EngineRequest{.type = RequestType::geolocation};
  }
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    return EngineRequest{.type = RequestType::notification};
  }
#if WEBKIT_CHECK_VERSION(2, 42, 0)  // the clipboard-read request type arrived with 2.42
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    return EngineRequest{.type = RequestType::clipboard_read};
  }
#endif
  return EngineRequest{};
}

GObjectRef<GdkPixbuf> pixbuf_from(const Image& image) {
  // Rows are packed, so the stride is width × kBytesPerPixel. g_bytes_new copies the pixels, and
  // the pixbuf holds its own reference to the bytes, so neither the image nor the local holder has
  // to outlive it.
  const auto stride = static_cast<int>(image.width * kBytesPerPixel);
  const glib::GBytesPtr bytes(g_bytes_new(image.rgba.data(), image.rgba.size()));
  return GObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, kBitsPerSample, static_cast<int>(image.width),
      static_cast<int>(image.height), stride));
}

class GtkRuntime final : public Runtime {
 public:
  // The command line and executable path are read once, at construction, before any display
  // exists.
  GtkRuntime() : arguments_(read_command_line()), executable_path_(resolve_executable_path()) {}
  // Open windows are destroyed with their handlers disconnected first, so no destroy callback
  // reaches the runtime while it is being torn down.
  ~GtkRuntime() override { release_windows(); }

  const std::vector<std::string>& arguments() const override { return arguments_; }
  const std::optional<std::filesystem::path>& executable_path() const override {
    return executable_path_;
  }
  Result<KnownFolders> known_folders() const override { return known_folders_from_environment(); }

  Result<void> initialize(const RuntimeConfig& config, RuntimeHost& host) override {
    // Everything below needs GTK initialised, so a display that does not open ends initialize
    // before any state is set.
    if (!open_display()) {
      return std::unexpected(std::string("cannot open the display"));
    }
    // host_ is set before the schemes and the tray watch, whose callbacks dereference it.
    host_ = &host;
    identifier_ = config.identifier;
    product_name_ = config.product_name;
    // Decided once, before the first web view; create_window applies it to each view.
    acceleration_ = decide_acceleration();
    auto data_manager = GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", config.website_data_dir.c_str(), "base-cache-directory",
        config.cache_dir.c_str(), nullptr));
    // Every view is built on this context, so all windows share its website data and cache
    // folders.
    context_ = GObjectRef<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(data_manager.get()));
    register_asset_scheme(context_.get(), host);
    // Built only here; check_top_level_loads dereferences it, which is safe only because a window
    // cannot be created before initialize.
    navigation_filters_.emplace(config.cache_dir / "navigation-rules");
    ipc::webkit::register_bridge_scheme(
        context_.get(),
        [this](WebKitWebView* view) -> std::optional<ipc::webkit::ViewLabels> {
          for (const auto& [label, native] : windows_) {
            if (native->web_view == view) return ipc::webkit::ViewLabels{label, label};
          }
          return std::nullopt;
        },
        [this](ipc::BridgeRequest request, ipc::Reply reply) {
          host_->on_page_call(std::move(request), std::move(reply));
        });
    if (config.default_window_icon) {
      // Kept in icon_ so create_window can also set it on each new window.
      icon_ = pixbuf_from(*config.default_window_icon);
      gtk_window_set_default_icon(icon_.get());
    }
    tray_host_ = TrayHostWatch::start(
        [this](tray::HostState state) { host_->on_tray_host_changed(state); });
    return {};
  }

  int run_loop() override {
    // A fresh loop per run. The high-priority idle runs once after the loop starts, so
    // on_loop_ready is called from inside the running loop.
    loop_.reset(g_main_loop_new(nullptr, FALSE));
    g_idle_add_full(G_PRIORITY_HIGH, &loop_ready_cb, this, nullptr);
    g_main_loop_run(loop_.get());
    // With loop_ gone, a later request_stop reports false.
    loop_.reset();
    // A loop that ends with no stop request gives 0.
    return stop_code_.value_or(0);
  }

  bool request_stop(int code) override {
    // Refused when no loop exists or it is not running yet, for example a stop asked for before
    // run_loop.
    if (!loop_ || g_main_loop_is_running(loop_.get()) == FALSE) {
      return false;
    }
    // The first code wins: request_stop(3) followed by request_stop(0) makes run_loop return 3.
    if (!stop_code_) {
      stop_code_ = code;
    }
    g_main_loop_quit(loop_.get());
    return true;
  }

  Result<void> create_window(const WindowOptions& options, const std::string& url) override {
    // context_ is set only by initialize, so it marks an initialised runtime.
    if (!context_) {
      return std::unexpected(std::string("the runtime is not initialised"));
    }
    auto native = std::make_unique<NativeWindow>();
    native->runtime = this;
    native->label = options.label;
    // A reference of the runtime's own keeps the GtkWindow pointer valid until the NativeWindow
    // goes, even after GTK destroys the window.
    native->window = GObjectRef<GtkWindow>::retain(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
    GtkWindow* window = native->window.get();
    gtk_window_set_title(window, options.title.c_str());
    if (options.inner_size) {
      gtk_window_set_default_size(window, static_cast<int>(options.inner_size->width),
                                  static_cast<int>(options.inner_size->height));
    }
    if (options.min_inner_size) {
      GdkGeometry hints{};
      hints.min_width = static_cast<int>(options.min_inner_size->width);
      hints.min_height = static_cast<int>(options.min_inner_size->height);
      // Only the minimum-size hint is set, with no geometry widget, so the hint applies to the
      // window itself.
      gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (options.position) {
      gtk_window_move(window, static_cast<int>(options.position->x),
                      static_cast<int>(options.position->y));
    }
    if (icon_) {
      gtk_window_set_icon(window, icon_.get());
    }

    const auto scripts =
        GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    // Before the window's own scripts, which may use it.
    ipc::webkit::add_bridge_script(scripts.get());
    // Each extra script is injected into the top frame only, at document start, after the bridge
    // script.
    for (const std::string& source : options.initialization_scripts) {
      const webkit::UserScriptPtr script(webkit_user_script_new(
          source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
      webkit_user_content_manager_add_script(scripts.get(), script.get());
    }
    // An opener label naming no open window is treated as no opener.
    NativeWindow* opener = options.opener ? find(*options.opener) : nullptr;
    // With an opener, the view is made by new_related_web_view from the opener's view; otherwise
    // it is a plain view on the shared context, carrying this window's scripts.
    native->web_view =
        opener != nullptr
            ? new_related_web_view(opener->web_view, scripts.get())
            : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                           "user-content-manager", scripts.get(), nullptr));
    // Built for the new-window request being answered: the engine loads the requested URL.
    const bool answers_request = opener != nullptr && popup_request_ &&
                                 popup_request_->opener == opener->label && !popup_request_->view;
    // Every hook below is attached before the view loads anything, so the first load is already
    // checked and reported.
    apply_acceleration(native->web_view, acceleration_);
    ipc::webkit::track_top_level_document(native->web_view);
    connect_policy(native->web_view, options.label);
    check_top_level_loads(native->web_view, options);
    watch_page_loads(native->web_view, options);
    watch_page_titles(native->web_view, options.label);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(native->web_view));

    // Each handler gets the NativeWindow's address, which stays put because the map holds it by
    // unique_ptr; disconnect later finds these handlers by that same data.
    g_signal_connect(window, "delete-event", G_CALLBACK(&delete_event_cb), native.get());
    g_signal_connect(window, "destroy", G_CALLBACK(&destroy_cb), native.get());
    g_signal_connect(window, "configure-event", G_CALLBACK(&configure_event_cb), native.get());
    g_signal_connect(window, "focus-in-event", G_CALLBACK(&focus_event_cb), native.get());
    g_signal_connect(window, "focus-out-event", G_CALLBACK(&focus_event_cb), native.get());
    g_signal_connect(native->web_view, "load-changed", G_CALLBACK(&load_changed_cb), native.get());
    g_signal_connect(native->web_view, "permission-request", G_CALLBACK(&permission_request_cb),
                     native.get());

    gtk_widget_show(GTK_WIDGET(native->web_view));
    // Only views that have an opener are set up to close on the page's own request.
    if (opener != nullptr) {
      close_on_page_request(native->web_view);
    }
    // For an answered request the engine loads the URL itself, so url is not loaded. The view is
    // recorded for popup_for, and showing the window is left to show_when_ready.
    if (answers_request) {
      popup_request_->view = native->web_view;
      show_when_ready(native->web_view, options.visible);
    } else {
      webkit_web_view_load_uri(native->web_view, url.c_str());
      if (options.visible) {
        gtk_widget_show(GTK_WIDGET(window));
      }
    }
    windows_.insert_or_assign(options.label, std::move(native));
    return {};
  }

  // The window commands below share with_window: an unknown label gives the "no window labelled"
  // error and the operation does not run.
  Result<void> set_title(std::string_view label, const std::string& title) override {
    return with_window(label, [&](NativeWindow& w) {
      gtk_window_set_title(w.window.get(), title.c_str());
    });
  }
  Result<void> show(std::string_view label) override {
    return with_window(label, [](NativeWindow& w) { gtk_widget_show(GTK_WIDGET(w.window.get())); });
  }
  Result<void> hide(std::string_view label) override {
    return with_window(label, [](NativeWindow& w) { gtk_widget_hide(GTK_WIDGET(w.window.get())); });
  }
  Result<void> unminimize(std::string_view label) override {
    return with_window(label, [](NativeWindow& w) { gtk_window_deiconify(w.window.get()); });
  }
  Result<void> minimize(std::string_view label) override {
    return with_window(label, [](NativeWindow& w) { gtk_window_iconify(w.window.get()); });
  }
  Result<void> set_focus(std::string_view label) override {
    return with_window(label, [](NativeWindow& w) { gtk_window_present(w.window.get()); });
  }
  Result<void> eval(std::string_view label, const std::string& script) override {
    return with_window(label, [&](NativeWindow& w) {
      // Nothing is awaited: with no callback, the script's result and any error are dropped.
      webkit_web_view_evaluate_javascript(w.web_view, script.c_str(),
                                          static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    });
  }
  Result<void> navigate(std::string_view label, const std::string& url) override {
    return with_window(label,
                       [&](NativeWindow& w) { webkit_web_view_load_uri(w.web_view, url.c_str()); });
  }
  Result<std::string> url(std::string_view label) override {
    NativeWindow* w = find(label);
    if (w == nullptr) {
      return std::unexpected(missing(label));
    }
    const gchar* uri = webkit_web_view_get_uri(w->web_view);
    // A view that has loaded nothing yet has no URI, which gives an empty string.
    return std::string(uri == nullptr ? "" : uri);
  }
  Result<bool> is_visible(std::string_view label) override {
    NativeWindow* w = find(label);
    if (w == nullptr) {
      return std::unexpected(missing(label));
    }
    return gtk_widget_get_visible(GTK_WIDGET(w->window.get())) != FALSE;
  }
  Result<bool> is_focused(std::string_view label) override {
    NativeWindow* w = find(label);
    if (w == nullptr) {
      return std::unexpected(missing(label));
    }
    return gtk_window_is_active(w->window.get()) != FALSE;
  }
  Result<void> request_user_attention(std::string_view label) override {
    return with_window(label, [](NativeWindow& w) { request_attention(w.window.get()); });
  }
  Result<void> close(std::string_view label) override {
    // gtk_window_close acts like the user's close, so delete_event_cb runs and the host may
    // prevent it.
    return with_window(label, [](NativeWindow& w) { gtk_window_close(w.window.get()); });
  }

  // The reads below go through query, which wraps the read's result in a Result or gives the
  // missing-window error.
  Result<bool> is_maximized(std::string_view label) override {
    return query(label, [](NativeWindow& w) { return gtk_window_is_maximized(w.window.get()) != FALSE; });
  }
  Result<bool> is_minimized(std::string_view label) override {
    return query(label, [](NativeWindow& w) { return gtk::is_minimized(w.window.get()); });
  }
  Result<bool> is_fullscreen(std::string_view label) override {
    return query(label, [](NativeWindow& w) { return gtk::is_fullscreen(w.window.get()); });
  }
  Result<bool> is_decorated(std::string_view label) override {
    return query(label, [](NativeWindow& w) { return gtk_window_get_decorated(w.window.get()) != FALSE; });
  }
  Result<PhysicalSize> inner_size(std::string_view label) override {
    return query(label, [](NativeWindow& w) { return gtk::inner_size(w.window.get()); });
  }
  Result<PhysicalPosition> outer_position(std::string_view label) override {
    return query(label, [](NativeWindow& w) { return gtk::outer_position(w.window.get()); });
  }
  Result<std::vector<MonitorArea>> monitors() override { return gtk::monitors(); }
  Result<void> set_decorations(std::string_view label, bool decorated) override {
    return with_window(label, [&](NativeWindow& w) {
      gtk_window_set_decorated(w.window.get(), decorated ? TRUE : FALSE);
    });
  }
  Result<void> set_outer_position(std::string_view label, PhysicalPosition position) override {
    return with_window(label,
                       [&](NativeWindow& w) { gtk::set_outer_position(w.window.get(), position); });
  }
  Result<void> set_inner_size(std::string_view label, PhysicalSize size) override {
    return with_window(label, [&](NativeWindow& w) { gtk::set_inner_size(w.window.get(), size); });
  }
  Result<void> maximize(std::string_view label) override {
    return with_window(label, [](NativeWindow& w) { gtk::maximize(w.window.get()); });
  }
  Result<void> set_fullscreen(std::string_view label, bool fullscreen) override {
    return with_window(label,
                       [&](NativeWindow& w) { gtk::set_fullscreen(w.window.get(), fullscreen); });
  }

  void show_toast(toast::Toast toast, toast::Shown shown) override {
    notifier_.show(std::move(toast), std::move(shown));
  }

  Result<void> create_tray_icon(const tray::TrayIconOptions& options) override {
    // Ids are unique: a second icon with an id already in use is refused, not replaced.
    if (tray_icons_.contains(options.id)) {
      return std::unexpected("a tray icon with the id '" + options.id + "' already exists");
    }
    auto item = StatusNotifierItem::create(
        options, identifier_, product_name_,
        StatusNotifierEvents{
            .on_menu_click = [this, id = options.id](const std::string& item_id) {
              host_->on_tray_menu_event(id, item_id);
            },
            .on_icon_event = [this, id = options.id](const tray::IconEvent& event) {
              host_->on_tray_icon_event(id, event);
            },
        },
        tray_sequence_++);
    if (!item) {
      return std::unexpected(item.error());
    }
    tray_icons_.insert_or_assign(options.id, std::move(*item));
    return {};
  }
  Result<void> set_tray_tooltip(std::string_view tray_id, const std::string& text) override {
    // An unknown id gives an error; otherwise the operation's own Result is returned, so
    // set_checked can fail on its own.
    return with_tray_icon(tray_id, [&](StatusNotifierItem& item) -> Result<void> {
      item.set_tooltip(text);
      return {};
    });
  }
  Result<bool> tray_item_checked(std::string_view tray_id, std::string_view item_id) override {
    return with_tray_icon(tray_id,
                          [&](StatusNotifierItem& item) { return item.is_checked(item_id); });
  }
  Result<void> set_tray_item_checked(std::string_view tray_id, std::string_view item_id,
                                     bool checked) override {
    return with_tray_icon(
        tray_id, [&](StatusNotifierItem& item) { return item.set_checked(item_id, checked); });
  }
  tray::HostState tray_host_state() const override {
    // Unknown until initialize has started the watch.
    return tray_host_ ? tray_host_->state() : tray::HostState::Unknown;
  }
  void release_tray_icons() override { tray_icons_.clear(); }

  void release_windows() override {
    // Two passes: every handler is disconnected first, so destroying a window cannot run
    // destroy_cb, reach forget and erase from windows_ while the map is being iterated.
    for (auto& [label, native] : windows_) {
      disconnect(*native);
      gtk_widget_hide(GTK_WIDGET(native->window.get()));
    }
    for (auto& [label, native] : windows_) {
      gtk_widget_destroy(GTK_WIDGET(native->window.get()));
    }
    // The GtkWindow references held by the NativeWindows are dropped here.
    windows_.clear();
  }

  Result<void> spawn(const std::filesystem::path& program,
                     const std::vector<std::string>& args) override {
    return spawn_detached(program, args);
  }

  Result<void> open_with_system(const std::string& url) override {
    // The launch context comes from the default display and is released once the handler has been
    // launched.
    const auto launch = GObjectRef<GdkAppLaunchContext>::adopt(
        gdk_display_get_app_launch_context(gdk_display_get_default()));
    return opener::launch_default_handler(url, G_APP_LAUNCH_CONTEXT(launch.get()));
  }

  void terminate(int code) override {
    std::fflush(nullptr);
    std::exit(code);
  }

  Result<WatchId> watch_input(int fd, std::function<bool()> on_input) override {
    return add_fd_watch(fd, std::move(on_input));
  }
  void unwatch(WatchId id) override { remove_fd_watch(id); }

 private:
  std::vector<std::string> arguments_;
  std::optional<std::filesystem::path> executable_path_;
  // Set in initialize; every callback dereferences it, so no callback may run before that.
  RuntimeHost* host_ = nullptr;
  GObjectRef<WebKitWebContext> context_;
  // Empty until initialize builds it.
  std::optional<NavigationFilters> navigation_filters_;
  Acceleration acceleration_ = Acceleration::engine_default;
  GObjectRef<GdkPixbuf> icon_;
  // Holds a loop only while run_loop runs.
  glib::GMainLoopPtr loop_;
  // Set by the first request_stop that finds the loop running.
  std::optional<int> stop_code_;
  // Owns each window by label; std::less<> lets a string_view label find an entry without building
  // a string.
  std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> windows_;
  toast::freedesktop::DesktopNotifier notifier_;
  std::string identifier_;
  std::string product_name_;
  std::map<std::string, std::unique_ptr<StatusNotifierItem>, std::less<>> tray_icons_;
  // Increased by each create_tray_icon that reaches StatusNotifierItem::create.
  std::uint32_t tray_sequence_ = 0;
  std::unique_ptr<TrayHostWatch> tray_host_;  // after host_, which its reports go to
  // The new-window request being answered: the asking window, and the view built for it.
  struct PopupRequest {
    std::string opener;
    WebKitWebView* view = nullptr;
  };
  // Set only while on_new_window runs inside popup_for.
  std::optional<PopupRequest> popup_request_;

  // Navigation decisions go to the host. A new-window request goes to popup_for, and the policy
  // hands back the view it returns, or null.
  void connect_policy(WebKitWebView* view, const std::string& label) {
    connect_web_view_policy(
        view, WebViewPolicy{
                  .navigation = [this, label](const std::string& url) {
                    return host_->on_navigation(label, url);
                  },
                  .new_window = [this, label](const std::string& url) {
                    return popup_for(label, url);
                  },
              });
  }

  void check_top_level_loads(WebKitWebView* view, const WindowOptions& options) {
    // Windows without patterns get no top-level check. Otherwise await_top_level_check goes on
    // before apply, which may call top_level_check_ready.
    if (options.top_level_patterns) {
      await_top_level_check(view);
      navigation_filters_->apply(view, *options.top_level_patterns,
                                 [view](bool in_place) { top_level_check_ready(view, in_place); });
    }
  }

  void watch_page_loads(WebKitWebView* view, const WindowOptions& options) {
    // Only failures are reported here; started and finished loads come from load_changed_cb.
    watch_loads(view, LoadWatch{
                          .commit_limit = options.load_time_limit,
                          .on_failed = [this, view, label = options.label](const std::string& uri) {
                            // Drops a report from a view that is no longer its label's window.
                            if (shows(label, view)) {
                              host_->on_page_load(label, PageLoad{uri, PageLoadEvent::Failed});
                            }
                          },
                      });
  }

  void watch_page_titles(WebKitWebView* view, const std::string& label) {
    watch_titles(view, [this, view, label](const std::string& title) {
      if (shows(label, view)) {
        host_->on_title_changed(label, title);
      }
    });
  }

  // Asks the shell; the view it built for the request, or null when it denied.
  WebKitWebView* popup_for(const std::string& opener, const std::string& url) {
    // Set before the host is asked, so create_window can tell that the popup it builds is for this
    // request; the exchange clears it whatever the host did.
    popup_request_ = PopupRequest{opener, nullptr};
    const NewWindowResponse response = host_->on_new_window(
        opener, url, NewWindowFeatures{.position = {}, .size = {}, .opener = opener});
    WebKitWebView* built = std::exchange(popup_request_, std::nullopt)->view;
    const auto* create = std::get_if<NewWindowCreate>(&response);
    // Null denies the request: the host answered with no create, or no view was built for the
    // request.
    if (create == nullptr || built == nullptr) {
      return nullptr;
    }
    NativeWindow* popup = find(create->window.label());
    // The view counts only if the window the host names holds it; a create naming another label
    // gives null.
    return popup != nullptr && popup->web_view == built ? built : nullptr;
  }

  static std::string missing(std::string_view label) {
    return "no window labelled '" + std::string(label) + "'";
  }

  // Null for an unknown label; the pointer stays valid until forget or release_windows frees that
  // window.
  NativeWindow* find(std::string_view label) {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.get();
  }

  // Whether the window `label` is still open with `view`: a view's late report must not reach
  // a window of the same label built since.
  bool shows(std::string_view label, const WebKitWebView* view) {
    const NativeWindow* native = find(label);
    return native != nullptr && native->web_view == view;
  }

  template <class F>
  auto with_tray_icon(std::string_view id, F operation) -> decltype(operation(
      std::declval<StatusNotifierItem&>())) {
    const auto found = tray_icons_.find(id);
    if (found == tray_icons_.end()) {
      return std::unexpected("no tray icon with the id '" + std::string(id) + "'");
    }
    return operation(*found->second);
  }

  template <class F>
  Result<void> with_window(std::string_view label, F operation) {
    NativeWindow* w = find(label);
    if (w == nullptr) {
      return std::unexpected(missing(label));
    }
    operation(*w);
    return {};
  }

  template <class F>
  auto query(std::string_view label, F read) -> Result<decltype(read(std::declval<NativeWindow&>()))> {
    NativeWindow* w = find(label);
    if (w == nullptr) {
      return std::unexpected(missing(label));
    }
    return read(*w);
  }

  static void disconnect(NativeWindow& native) {
    // Drops every handler connected with this NativeWindow as data, on the window and on its view.
    g_signal_handlers_disconnect_by_data(native.window.get(), &native);
    g_signal_handlers_disconnect_by_data(native.web_view, &native);
  }

  // Called on the destroy signal: the window is gone, its handlers with it.
  void forget(NativeWindow& native) {
    // Copied because the NativeWindow is freed before the host hears of it.
    const std::string label = native.label;
    disconnect(native);
    const auto found = windows_.find(label);
    if (found == windows_.end()) {
      return;
    }
    // Moved out first, so the NativeWindow lives until forget returns, after the host's Destroyed
    // event.
    const std::unique_ptr<NativeWindow> owned = std::move(found->second);
    windows_.erase(found);
    WindowEvent event = Destroyed{};
    host_->on_window_event(label, event);
  }

  static gboolean loop_ready_cb(gpointer data) noexcept {
    return guard_callback("the setup hook", [data] {
      static_cast<GtkRuntime*>(data)->host_->on_loop_ready();
      // Runs once: the idle source is removed after the first call.
      return G_SOURCE_REMOVE;
    });
  }

  static gboolean delete_event_cb(GtkWidget*, GdkEvent*, gpointer data) noexcept {
    return guard_callback("a close request", [data] {
      auto& native = *static_cast<NativeWindow*>(data);
      WindowEvent event = CloseRequested{};
      native.runtime->host_->on_window_event(native.label, event);
      // The host marks the event prevented to keep the window. TRUE stops GTK's default handling,
      // which would destroy it.
      return std::get<CloseRequested>(event).prevented ? TRUE : FALSE;
    });
  }

  static gboolean configure_event_cb(GtkWidget* widget, GdkEventConfigure* configure,
                                     gpointer data) noexcept {
    guard_callback("a window geometry handler", [&] {
      auto& native = *static_cast<NativeWindow*>(data);
      // Sizes are reported in physical pixels: a 400 × 300 configure at scale 2 is reported as 800
      // × 600.
      const int scale = gtk_widget_get_scale_factor(widget);
      // The frame's corner: the event gives the client area's, which a window manager's frame
      // moves away from it.
      const PhysicalPosition outer = gtk::outer_position(GTK_WINDOW(widget));
      const Moved position{outer.x, outer.y};
      const Resized size{static_cast<std::uint32_t>(configure->width * scale),
                         static_cast<std::uint32_t>(configure->height * scale)};
      RuntimeHost& host = *native.runtime->host_;
      const std::string label = native.label;  // a handler may close the window
      // Only a changed value is reported: a resize that keeps the corner sends Resized alone, and
      // the first event after creation sends both.
      const bool moved = !native.position || native.position->x != position.x ||
                         native.position->y != position.y;
      const bool resized = !native.size || native.size->width != size.width ||
                           native.size->height != size.height;
      native.position = position;
      native.size = size;
      if (moved) {
        WindowEvent event = position;
        host.on_window_event(label, event);
      }
      if (resized) {
        WindowEvent event = size;
        host.on_window_event(label, event);
      }
    });
    return FALSE;  // GTK's own handling continues
  }

  static gboolean focus_event_cb(GtkWidget*, GdkEventFocus* focus, gpointer data) noexcept {
    guard_callback("a focus handler", [&] {
      auto& native = *static_cast<NativeWindow*>(data);
      // Gaining focus clears any pending attention request on the window.
      if (focus->in != 0) {
        clear_attention(native.window.get());
      }
      WindowEvent event = Focused{focus->in != 0};
      native.runtime->host_->on_window_event(native.label, event);
    });
    return FALSE;
  }

  static void destroy_cb(GtkWidget*, gpointer data) noexcept {
    guard_callback("a window's end", [data] {
      auto& native = *static_cast<NativeWindow*>(data);
      native.runtime->forget(native);
    });
  }

  static void load_changed_cb(WebKitWebView* web_view, WebKitLoadEvent load_event,
                              gpointer data) noexcept {
    guard_callback("a page-load handler", [&] {
      auto& native = *static_cast<NativeWindow*>(data);
      std::optional<PageLoadEvent> event;
      // Only committed and finished loads map to events; started and redirected loads report
      // nothing.
      if (load_event == WEBKIT_LOAD_COMMITTED) {
        event = PageLoadEvent::Started;
      } else if (load_event == WEBKIT_LOAD_FINISHED) {
        event = PageLoadEvent::Finished;
      }
      const gchar* uri = webkit_web_view_get_uri(web_view);
      // A load whose view has no URI is dropped too.
      if (!event || uri == nullptr) {
        return;
      }
      native.runtime->host_->on_page_load(native.label, PageLoad{uri, *event});
    });
  }

  // TRUE when the shell answered; FALSE leaves the request to the engine's own behaviour.
  static gboolean permission_request_cb(WebKitWebView*, WebKitPermissionRequest* request,
                                        gpointer data) noexcept {
    return guard_callback("a permission handler", [&]() -> gboolean {
      auto& native = *static_cast<NativeWindow*>(data);
      RuntimeHost& host = *native.runtime->host_;
      const std::string label = native.label;  // a handler may close the window
      // One engine request can cover several kinds, such as audio and video; combined_answer asks
      // the host about each kind and gives one answer for all.
      const auto kinds = permission_kinds(engine_request_of(request));
      const PermissionAnswer answer = combined_answer(
          kinds, [&](PermissionKind kind) { return host.on_permission_request(label, kind); });
      switch (answer) {
        case PermissionAnswer::Allow:
          webkit_permission_request_allow(request);
          return TRUE;
        case PermissionAnswer::Deny:
          webkit_permission_request_deny(request);
          return TRUE;
        case PermissionAnswer::Default:
          break;
      }
      return FALSE;
    });
  }
};

}  // namespace

// The result needs initialize before it can create windows or run its loop.
std::unique_ptr<Runtime> make_runtime() { return std::make_unique<GtkRuntime>(); }

}  // namespace platform::gtk
