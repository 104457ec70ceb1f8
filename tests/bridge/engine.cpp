/*
 * Runs a real WebKitGTK engine for tests inside a private home folder and its own Xvfb display.
 * The constructor sets the environment first, because Xvfb, GTK and WebKit read it at start. It
 * then builds one ephemeral web context that serves the asset scheme and routes bridge requests to
 * `dispatch`, checked against the access tables given to `use_access`. `open` and `run` drive
 * pages by turning the GLib main loop until a callback flags completion or `kWait` passes. The
 * `labels_` and `windows_` maps tie each web view to its label and its offscreen window.
 */
#include "engine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "pages.h"
#include "platform/ipc/page_call.h"
#include "platform/ipc/webkit/webkit_bridge.h"
#include "platform/testing/test_runtime.h"

namespace bridge_test {

namespace {

using platform::ipc::Reply;

// Turns the main loop until `done` or the deadline.
template <typename Done>
bool turn_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  // `g_main_context_iteration(nullptr, TRUE)` blocks until some source fires, so this 50 ms no-op
  // timer makes the loop wake regularly and recheck the deadline even when the page sends nothing.
  const guint wake = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(wake);
  // Rechecked after the loop so a condition met on the last iteration still counts as success.
  return done();
}

void on_asset_request_cb(WebKitURISchemeRequest* request, gpointer) noexcept {
  // Every request on the asset scheme gets the launcher page, whatever its path.
  const std::string html = launcher_page();
  // The stream owns a `g_strdup` copy freed with `g_free`, so it does not depend on `html`, which
  // dies when this function returns.
  GInputStream* stream = g_memory_input_stream_new_from_data(g_strdup(html.c_str()), static_cast<gssize>(html.size()), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(html.size()), "text/html");
  g_object_unref(stream);
}

// Points this process (and the engine's own processes, which inherit it) at folders in `home`,
// never at the user's: without a bus address GLib would start a session bus for the display
// and note it in ~/.dbus, dconf and the accessibility bus would write in ~/.cache.
void use_own_home(const std::filesystem::path& home) {
  const platform::KnownFolders folders = platform::testing::fresh_folders(home);
  // HOME is the parent of the config folder, so anything written under HOME still lands inside
  // `home`.
  setenv("HOME", folders.config_home.parent_path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", folders.config_home.c_str(), 1);
  setenv("XDG_DATA_HOME", folders.data_home.c_str(), 1);
  setenv("XDG_CACHE_HOME", folders.cache_home.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folders.runtime_dir.c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-bus").string()).c_str(), 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  setenv("GTK_A11Y", "none", 1);
}

}  // namespace

Engine::Engine() {
  // This runs before `start_xvfb`, so the forked Xvfb inherits the private folders too.
  use_own_home(home_.path());
  // On failure `error_` is already set and `context_` stays null; callers must check `error()`
  // before opening views.
  if (!start_xvfb()) return;
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
  unsetenv("WAYLAND_DISPLAY");
  // GTK reads DISPLAY and GDK_BACKEND here, so they must be set first.
  if (!gtk_init_check(nullptr, nullptr)) {
    error_ = "gtk_init failed";
    return;
  }
  context_.reset(webkit_web_context_new_ephemeral());
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAssetScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAssetScheme).c_str());
  webkit_web_context_register_uri_scheme(context_.get(), std::string(kAssetScheme).c_str(), on_asset_request_cb, nullptr,
                                         nullptr);
  platform::ipc::webkit::register_bridge_scheme(
      context_.get(),
      [this](WebKitWebView* view) -> std::optional<platform::ipc::webkit::ViewLabels> {
        // Only views made by `open` have a label; for any other view the lookup gives nullopt.
        const auto it = labels_.find(view);
        if (it == labels_.end()) return std::nullopt;
        return platform::ipc::webkit::ViewLabels{it->second, it->second};
      },
      [this](platform::ipc::BridgeRequest request, Reply reply) {
        // This dereferences `access_`, so `use_access` must be called before any page makes a
        // bridge call.
        platform::ipc::handle_bridge_request(*access_, request, dispatch, std::move(reply));
      });
  // A server failure only sets `error_`; the result is not checked here.
  start_servers();
}

Engine::~Engine() {
  // Windows go first because their views belong to `context_`, which is released right after.
  for (auto& [view, window] : windows_) gtk_widget_destroy(window);
  workspace_server_.reset();
  other_server_.reset();
  context_.reset();
  // `xvfb_` is -1 when fork failed, so that case is skipped. The wait reaps the process so no
  // zombie is left.
  if (xvfb_ > 0) {
    kill(xvfb_, SIGTERM);
    waitpid(xvfb_, nullptr, 0);
  }
}

bool Engine::start_xvfb() {
  int fds[2];
  if (pipe(fds) != 0) {
    error_ = "pipe failed";
    return false;
  }
  // The pipe exists before the fork, so both processes hold both ends.
  xvfb_ = fork();
  if (xvfb_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // no display left behind by a crashed test
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    // `-displayfd` makes Xvfb choose a free display and write its number and a newline to the
    // pipe.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
    // This is reached only if exec failed. `_exit` skips the parent's atexit handlers and static
    // destructors in the child.
    _exit(127);
  }
  ::close(fds[1]);
  // The write end is closed in the parent first, so a child that dies without writing gives EOF
  // rather than a blocked read.
  std::string display;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') display += c;
  ::close(fds[0]);
  // Both a failed fork and an Xvfb that never wrote end up with an empty `display`. For example,
  // "5\n" read from the pipe yields DISPLAY=":5".
  if (xvfb_ < 0 || display.empty()) {
    error_ = "Xvfb did not start";
    return false;
  }
  setenv("DISPLAY", (":" + display).c_str(), 1);
  return true;
}

bool Engine::start_servers() {
  workspace_server_ = std::make_unique<LocalServer>();
  other_server_ = std::make_unique<LocalServer>();
  if (!workspace_server_->listening() || !other_server_->listening()) {
    error_ = "local servers did not start";
    return false;
  }
  workspace_server_->set_frame_origin(other_server_->origin());
  return true;
}

std::expected<WebKitWebView*, std::string> Engine::open(const std::string& label, const std::string& url) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The bridge script is added before the view loads anything, so it is present at document start.
  platform::ipc::webkit::add_bridge_script(content);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager", content, nullptr));
  g_object_unref(content);
  platform::ipc::webkit::track_top_level_document(view);
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  // Registering the label lets the bridge's label lookup recognise requests from this view.
  labels_[view] = label;
  windows_[view] = window;

  // `load` lives on this stack frame, so both handlers are disconnected before returning.
  struct Load {
    bool finished = false;
    std::string failure;
  } load;
  const gulong changed = g_signal_connect(view, "load-changed",
                                          G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                                            if (event == WEBKIT_LOAD_FINISHED) static_cast<Load*>(data)->finished = true;
                                          }),
                                          &load);
  const gulong failed = g_signal_connect(
      view, "load-failed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) -> gboolean {
        // WebKit still emits LOAD_FINISHED after a failed load, so the wait ends and the failure
        // is reported instead of a timeout.
        static_cast<Load*>(data)->failure = std::string(uri) + ": " + error->message;
        return FALSE;
      }),
      &load);
  webkit_web_view_load_uri(view, url.c_str());
  const bool done = turn_until([&] { return load.finished; });
  g_signal_handler_disconnect(view, changed);
  g_signal_handler_disconnect(view, failed);
  // The failure is checked first, because a failed load also sets `finished`. The view stays
  // registered either way, until `close` or the destructor.
  if (!load.failure.empty()) return std::unexpected(load.failure);
  if (!done) return std::unexpected("page did not load: " + url);
  return view;
}

void Engine::close(WebKitWebView* view) {
  const auto it = windows_.find(view);
  // Views this engine did not open, or ones already closed, are ignored.
  if (it == windows_.end()) return;
  // Destroying the window also destroys the view it holds.
  gtk_widget_destroy(it->second);
  windows_.erase(it);
  labels_.erase(view);
}

std::expected<std::string, std::string> Engine::run(WebKitWebView* view, const std::string& body,
                                                     const std::string& cmd, const std::string& args_text) {
  GVariantBuilder arguments;
  // The `a{sv}` dictionary's keys become the function body's parameters, which puts `cmd` and
  // `argsText` in scope.
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "cmd", g_variant_new_string(cmd.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "argsText", g_variant_new_string(args_text.c_str()));
  struct Result {
    bool done = false;
    std::string value;
    std::string failure;
  } result;
  // Length -1 means `body` is NUL-terminated. The null world name runs the body in the page's own
  // script world.
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, g_variant_builder_end(&arguments), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* async, gpointer data) {
        auto* out = static_cast<Result*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), async, &error);
        if (value == nullptr) {
          out->failure = error->message;
          g_error_free(error);
        } else {
          // The JS result is turned to text, so the caller gets its string form.
          char* text = jsc_value_to_string(value);
          out->value = text;
          g_free(text);
          g_object_unref(value);
        }
        out->done = true;
      },
      &result);
  // A timeout is reported first, then a JS rejection or exception, otherwise the value.
  if (!turn_until([&] { return result.done; })) return std::unexpected("script did not finish");
  if (!result.failure.empty()) return std::unexpected(result.failure);
  return result.value;
}

}  // namespace bridge_test
