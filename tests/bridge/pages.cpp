#include "pages.h"

#include <string_view>

#include <libsoup/soup.h>

#include "platform/ipc/args.h"

namespace bridge_test {

namespace {

// It sits in `<head>`, so it runs before any script in the body.
constexpr std::string_view kBridgeProbe =
    "<script>window.__bridgeAtStart = typeof window.__korvanaBridge === 'object' &&"
    " typeof window.__korvanaBridge.invoke === 'function';</script>";

// A rejection from `invoke` is caught and posted as `ok: false`, so the parent's promise always
// settles.
constexpr std::string_view kRelay = R"(<script>
addEventListener('message', async e => {
  const { seq, cmd, args } = e.data;
  let result;
  try { result = { ok: true, v: await window.__korvanaBridge.invoke(cmd, args) }; }
  catch (err) { result = { ok: false, v: err }; }
  parent.postMessage({ seq, result }, '*');
});
</script>)";

void serve(SoupServerMessage* message, const std::string& html) {
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  // `SOUP_MEMORY_COPY` lets `html` be a temporary.
  soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, html.data(), html.size());
}

void on_http_request_cb(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                        gpointer data) noexcept {
  // `data` is the `LocalServer` registered with the handler, which gives each server its own frame
  // origin.
  const auto* server = static_cast<const LocalServer*>(data);
  if (std::string_view(path) == "/frame.html") {
    serve(message, frame_page());
  } else if (std::string_view(path) == "/") {
    serve(message, workspace_page(server->frame_origin() + "/frame.html"));
  } else if (std::string_view(path) == kFramedLauncherPath) {
    serve(message, workspace_page(std::string(kLauncherUrl)));
  } else {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
  }
}

}  // namespace

std::string launcher_page() {
  return "<!doctype html><html><head>" + std::string(kBridgeProbe) + "</head><body>launcher" + std::string(kRelay) +
         "</body></html>";
}

// `frame_url` is inserted into the attribute as it is. `frameReady` holds messages until the frame
// has loaded, and `seq` pairs each reply with its waiting resolver, which is then removed.
std::string workspace_page(const std::string& frame_url) {
  return "<!doctype html><html><head>" + std::string(kBridgeProbe) + "</head><body><iframe id='f' src='" +
         frame_url + R"('></iframe>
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

std::string frame_page() { return "<!doctype html><html><body>" + std::string(kRelay) + "</body></html>"; }

// It returns true whenever the command is known, even when an argument read fails and the reply is
// an error; it returns false for unknown names.
bool dispatch(platform::ipc::AdmittedCall call, const platform::ipc::Reply& reply) {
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
    // The arguments are only read, to check them; the reply never uses them.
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

LocalServer::LocalServer() {
  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, nullptr, on_http_request_cb, this, nullptr);
  // Port 0 lets the system pick a free port. On failure `origin_` stays empty, so `listening()` is
  // false.
  if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr)) {
    g_object_unref(server);
    return;
  }
  server_ = server;
  GSList* uris = soup_server_get_uris(server);
  if (uris != nullptr) origin_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

LocalServer::~LocalServer() {
  // The handler holds `this`, so releasing the server here keeps it from calling into a dead
  // object.
  if (server_ != nullptr) g_object_unref(server_);
}

}  // namespace bridge_test
