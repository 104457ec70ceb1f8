/*
 * Serves the bridge's custom URI scheme in WebKitGTK. Each request is held by a shared
 * PendingRequest while the labels of its web view, its method, path, body and Origin header, and
 * the top-level address stored on the view are gathered into a BridgeRequest. The handler gets
 * that request and a callback that answers through the same PendingRequest. Answers go out as JSON
 * with an any-origin CORS header. A load-changed handler stores the view's address on the view at
 * each commit, and the context owns the SchemeState until it frees it through delete_state_cb.
 */
#include "platform/ipc/webkit/webkit_bridge.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ipc/bridge_protocol.h"
#include "platform/ipc/bridge_script.h"
#include "platform/glib/owned.h"
#include "platform/webkit/owned.h"
#include "platform/webkit/scheme_response.h"

namespace platform::ipc::webkit {

namespace {

using platform::glib::GObjectRef;

constexpr std::string_view kOriginHeader = "Origin";
constexpr std::string_view kJsonType = "application/json";
constexpr std::string_view kAllowOriginHeader = "Access-Control-Allow-Origin";
constexpr std::string_view kAnyOrigin = "*";
constexpr std::string_view kUnknownView = "Invalid page bridge request: unknown web view";
constexpr std::string_view kNoAnswer = "The command gave no answer";
constexpr std::string_view kUnreadableBody = "Invalid page bridge request: the body could not be read: ";
// The web view's data key for its committed top-level address.
constexpr const char* kTopLevelKey = "korvana-top-level-document";
// 64 KiB asked of the stream per read.
constexpr std::size_t kReadChunkBytes = std::size_t{64} * 1024;

// The body span points into `answer.json`, which stays alive for the whole call.
void finish(WebKitURISchemeRequest* request, const BridgeAnswer& answer) {
  const auto* json = reinterpret_cast<const std::uint8_t*>(answer.json.data());
  platform::webkit::finish_scheme_request(
      request, {.status = answer.status,
                .content_type = std::string(kJsonType),
                .headers = {{std::string(kAllowOriginHeader), std::string(kAnyOrigin)}},
                .body = std::span(json, answer.json.size())});
}

// Holds the request until its one answer; a request dropped without one is answered with an
// error, so the page's promise never hangs.
class PendingRequest {
 public:
  // The lambda retains the request, so it can still be finished when the handler answers after the
  // scheme callback has returned.
  explicit PendingRequest(WebKitURISchemeRequest* request)
      : answer_([owned = GObjectRef<WebKitURISchemeRequest>::retain(request)](
                    bool ok, const nlohmann::ordered_json& value) { finish(owned.get(), bridge_answer(ok, value)); }) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  ~PendingRequest() { answer_(false, kNoAnswer); }  // dropped once answered

  void answer(bool ok, nlohmann::ordered_json value) const { answer_(ok, std::move(value)); }

 private:
  OnceReply answer_;
};

std::expected<std::vector<std::uint8_t>, std::string> read_body(WebKitURISchemeRequest* request) {
  const auto stream = GObjectRef<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return std::vector<std::uint8_t>{};
  return read_request_body(stream.get());
}

std::string header(WebKitURISchemeRequest* request, std::string_view name) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers == nullptr) return {};
  const char* value = soup_message_headers_get_one(headers, std::string(name).c_str());
  return value == nullptr ? std::string() : std::string(value);
}

struct SchemeState {
  LabelLookup labels;
  RequestHandler handler;
};

void on_bridge_request_cb(WebKitURISchemeRequest* request, gpointer data) noexcept {
  // Created before anything can fail, so every exit, including a thrown exception, is answered.
  // The handler's callback shares it, so it lives until the last copy of that callback is gone.
  // Its destructor then sends kNoAnswer, which the guard drops if an answer was already given.
  auto pending = std::make_shared<PendingRequest>(request);
  try {
    const auto* state = static_cast<const SchemeState*>(data);
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    // A request without a web view, or from a view the lookup does not know, never reaches the
    // handler.
    const auto labels = view == nullptr ? std::nullopt : state->labels(view);
    if (!labels) {
      pending->answer(false, kUnknownView);
      return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto body = read_body(request);
    if (!body) {
      pending->answer(false, body.error());
      return;
    }
    // Set by top_level_load_changed_cb; null for a view that is not tracked or has not yet
    // committed a load, and then passed on as an empty address, never as none.
    const auto* top_level = static_cast<const char*>(g_object_get_data(G_OBJECT(view), kTopLevelKey));
    BridgeRequest call{.method = method == nullptr ? "" : method,
                       .path = path == nullptr ? "" : path,
                       .origin = header(request, kOriginHeader),
                       .window_label = labels->window,
                       .webview_label = labels->webview,
                       .body = std::move(*body),
                       .top_level_url = std::string(top_level == nullptr ? "" : top_level)};
    state->handler(std::move(call),
                   [pending](bool ok, nlohmann::ordered_json value) { pending->answer(ok, std::move(value)); });
  } catch (const std::exception& error) {
    pending->answer(false, error.what());
  } catch (...) {
    pending->answer(false, kNoAnswer);
  }
}

void delete_state_cb(gpointer data) noexcept { delete static_cast<SchemeState*>(data); }

void top_level_load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer) noexcept {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const gchar* uri = webkit_web_view_get_uri(view);
  // The copy is owned by the view; replacing it at the next commit frees the previous copy through
  // g_free.
  g_object_set_data_full(G_OBJECT(view), kTopLevelKey, g_strdup(uri == nullptr ? "" : uri), g_free);
}

}  // namespace

// Reads in chunks and stops one byte past the limit, so that an oversized body is seen as such
// without reading it all. A failed read is an error, never a shorter body.
std::expected<std::vector<std::uint8_t>, std::string> read_request_body(GInputStream* stream) {
  std::vector<std::uint8_t> body;
  // The loop ends once the body holds one byte more than the limit, or at end of stream.
  while (body.size() <= kMaxBridgeBodyBytes) {
    const std::size_t offset = body.size();
    // Each chunk is clamped to what is left up to limit + 1: at an offset equal to the limit, the
    // chunk is a single byte, so an oversized body stops at exactly limit + 1 bytes.
    body.resize(offset + std::min(kReadChunkBytes, kMaxBridgeBodyBytes + 1 - offset));
    GError* raw_error = nullptr;
    const gssize read =
        g_input_stream_read(stream, body.data() + offset, body.size() - offset, nullptr, &raw_error);
    // Owning the error at once frees it on every path below.
    const platform::glib::GErrorPtr error(raw_error);
    if (read < 0) {
      return std::unexpected(std::string(kUnreadableBody) +
                             (error ? error->message : "unknown error"));
    }
    // A short read shrinks the buffer to the bytes received; zero means end of stream.
    body.resize(offset + static_cast<std::size_t>(read));
    if (read == 0) break;
  }
  return body;
}

void register_bridge_scheme(WebKitWebContext* context, LabelLookup labels, RequestHandler handler) {
  const std::string scheme(kBridgeScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // The scheme is made secure and CORS-enabled before it is registered, so its first request
  // already has both.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The state is handed to the context, which deletes it through delete_state_cb when it drops the
  // scheme.
  auto state = std::make_unique<SchemeState>(SchemeState{std::move(labels), std::move(handler)});
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_bridge_request_cb, state.release(),
                                         delete_state_cb);
}

void track_top_level_document(WebKitWebView* view) {
  // No user data and no disconnect: the handler reads only the view it is given and lives as long
  // as the view.
  g_signal_connect(view, "load-changed", G_CALLBACK(&top_level_load_changed_cb), nullptr);
}

void add_bridge_script(WebKitUserContentManager* manager) {
  // The manager keeps its own reference to the script, so the local one is released at the end of
  // this scope.
  const platform::webkit::UserScriptPtr script(
      webkit_user_script_new(bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace platform::ipc::webkit
