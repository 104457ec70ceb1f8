#include "engine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include <libsoup/soup.h>

#include "platform/ipc/args.h"
#include "platform/ipc/page_call.h"
#include "platform/ipc/webkit/webkit_bridge.h"

namespace bridge_test {

namespace {

using platform::ipc::AdmittedCall;
using platform::ipc::Reply;

constexpr std::string_view kBridgeProbe =
    "<script>window.__bridgeAtStart = typeof window.__korvanaBridge === 'object' &&"
    " typeof window.__korvanaBridge.invoke === 'function';</script>";

std::string launcher_page() {
  return "<!doctype html><html><head>" + std::string(kBridgeProbe) + "</head><body>launcher</body></html>";
}

// The workspace page holds a frame of another origin and relays calls into it.
std::string workspace_page(const std::string& other_origin) {
  return "<!doctype html><html><head>" + std::string(kBridgeProbe) + "</head><body><iframe id='f' src='" +
         other_origin + R"(/frame.html'></iframe>
<script>
const f = document.getElementById('f');
const frameReady = new Promise(r => f.addEventListener('load', r));
let seq = 0;
const waiting = new Map();
addEventListener('message', e => {
  const d = e.data;
  if (d && waiting.has(d.seq)) { waiting.get(d.seq)(d.result); waiting.delete(d.seq); }
});
window.viaFrame = async (message) => {
  await frameReady;
  const s = ++seq;
  return new Promise(r => { waiting.set(s, r); f.contentWindow.postMessage({ seq: s, ...message }, '*'); });
};
</script></body></html>)";
}

constexpr std::string_view kFramePage = R"(<!doctype html><html><body><script>
addEventListener('message', async e => {
  const { seq, cmd, args } = e.data;
  let result;
  try { result = { ok: true, v: await window.__korvanaBridge.invoke(cmd, args) }; }
  catch (err) { result = { ok: false, v: err }; }
  parent.postMessage({ seq, result }, '*');
});
</script></body></html>)";

// Stands in for the shell's dispatcher: the three commands with their argument reading.
bool dispatch(AdmittedCall call, const Reply& reply) {
  using platform::ipc::read_optional;
  using platform::ipc::read_required;
  const auto fail = [&](const std::string& error) {
    reply(false, error);
    return true;
  };
  if (call.command == "get_launch") {
    reply(true, {{"workspace", nullptr}, {"start", nullptr}, {"prefill", nullptr}});
    return true;
  }
  if (call.command == "set_workspace") {
    const auto origin = read_required<std::string>(call.body, call.command, "origin");
    if (!origin) return fail(origin.error());
    const auto auth = read_optional<std::string>(call.body, call.command, "authHost");
    if (!auth) return fail(auth.error());
    reply(true, false);
    return true;
  }
  if (call.command == "notify") {
    const auto id = read_required<std::uint32_t>(call.body, call.command, "id");
    if (!id) return fail(id.error());
    const auto title = read_required<std::string>(call.body, call.command, "title");
    if (!title) return fail(title.error());
    const auto body = read_required<std::string>(call.body, call.command, "body");
    if (!body) return fail(body.error());
    reply(true, nullptr);
    return true;
  }
  return false;
}

// Turns the main loop until `done` or the deadline.
template <typename Done>
bool turn_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  const guint wake = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(wake);
  return done();
}

void serve(SoupServerMessage* message, const std::string& html) {
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, html.data(), html.size());
}

void on_http_request_cb(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                        gpointer data) noexcept {
  const auto* engine = static_cast<const Engine*>(data);
  if (std::string_view(path) == "/frame.html") {
    serve(message, std::string(kFramePage));
  } else if (std::string_view(path) == "/") {
    serve(message, workspace_page(engine->other_origin()));
  } else {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
  }
}

void on_asset_request_cb(WebKitURISchemeRequest* request, gpointer) noexcept {
  const std::string html = launcher_page();
  GInputStream* stream = g_memory_input_stream_new_from_data(g_strdup(html.c_str()), static_cast<gssize>(html.size()), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(html.size()), "text/html");
  g_object_unref(stream);
}

std::string origin_of(SoupServer* server) {
  GSList* uris = soup_server_get_uris(server);
  std::string origin;
  if (uris != nullptr) {
    auto* uri = static_cast<GUri*>(uris->data);
    origin = "http://127.0.0.1:" + std::to_string(g_uri_get_port(uri));
  }
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return origin;
}

}  // namespace

Engine::Engine() {
  if (!start_xvfb()) return;
  setenv("GDK_BACKEND", "x11", 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
  unsetenv("WAYLAND_DISPLAY");
  if (!gtk_init_check(nullptr, nullptr)) {
    error_ = "gtk_init failed";
    return;
  }
  context_ = webkit_web_context_new_ephemeral();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAssetScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAssetScheme).c_str());
  webkit_web_context_register_uri_scheme(context_, std::string(kAssetScheme).c_str(), on_asset_request_cb, nullptr,
                                         nullptr);
  platform::ipc::webkit::register_bridge_scheme(
      context_,
      [this](WebKitWebView* view) -> std::optional<platform::ipc::webkit::ViewLabels> {
        const auto it = labels_.find(view);
        if (it == labels_.end()) return std::nullopt;
        return platform::ipc::webkit::ViewLabels{it->second, it->second};
      },
      [this](platform::ipc::BridgeRequest request, Reply reply) {
        platform::ipc::handle_bridge_request(*access_, request, dispatch, std::move(reply));
      });
  start_servers();
}

Engine::~Engine() {
  for (auto& [view, window] : windows_) gtk_widget_destroy(window);
  if (workspace_server_ != nullptr) g_object_unref(workspace_server_);
  if (other_server_ != nullptr) g_object_unref(other_server_);
  if (context_ != nullptr) g_object_unref(context_);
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
  xvfb_ = fork();
  if (xvfb_ == 0) {
    ::close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  ::close(fds[1]);
  std::string display;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') display += c;
  ::close(fds[0]);
  if (xvfb_ < 0 || display.empty()) {
    error_ = "Xvfb did not start";
    return false;
  }
  setenv("DISPLAY", (":" + display).c_str(), 1);
  return true;
}

bool Engine::start_servers() {
  for (void** slot : {&workspace_server_, &other_server_}) {
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, on_http_request_cb, this, nullptr);
    GError* failure = nullptr;
    if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &failure)) {
      error_ = failure->message;
      g_error_free(failure);
      g_object_unref(server);
      return false;
    }
    *slot = server;
  }
  workspace_origin_ = origin_of(static_cast<SoupServer*>(workspace_server_));
  other_origin_ = origin_of(static_cast<SoupServer*>(other_server_));
  return true;
}

std::expected<WebKitWebView*, std::string> Engine::open(const std::string& label, const std::string& url) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  platform::ipc::webkit::add_bridge_script(content);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content, nullptr));
  g_object_unref(content);
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  labels_[view] = label;
  windows_[view] = window;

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
        static_cast<Load*>(data)->failure = std::string(uri) + ": " + error->message;
        return FALSE;
      }),
      &load);
  webkit_web_view_load_uri(view, url.c_str());
  const bool done = turn_until([&] { return load.finished; });
  g_signal_handler_disconnect(view, changed);
  g_signal_handler_disconnect(view, failed);
  if (!load.failure.empty()) return std::unexpected(load.failure);
  if (!done) return std::unexpected("page did not load: " + url);
  return view;
}

void Engine::close(WebKitWebView* view) {
  const auto it = windows_.find(view);
  if (it == windows_.end()) return;
  gtk_widget_destroy(it->second);
  windows_.erase(it);
  labels_.erase(view);
}

std::expected<std::string, std::string> Engine::run(WebKitWebView* view, const std::string& body,
                                                     const std::string& cmd, const std::string& args_text) {
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "cmd", g_variant_new_string(cmd.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "argsText", g_variant_new_string(args_text.c_str()));
  struct Result {
    bool done = false;
    std::string value;
    std::string failure;
  } result;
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
          char* text = jsc_value_to_string(value);
          out->value = text;
          g_free(text);
          g_object_unref(value);
        }
        out->done = true;
      },
      &result);
  if (!turn_until([&] { return result.done; })) return std::unexpected("script did not finish");
  if (!result.failure.empty()) return std::unexpected(result.failure);
  return result.value;
}

}  // namespace bridge_test
