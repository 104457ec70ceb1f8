// The page bridge's transport in WebKitGTK: a custom URI scheme that receives the calls, and the
// bridge script in every frame.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "platform/ipc/page_call.h"

namespace platform::ipc::webkit {

struct ViewLabels {
  std::string window;
  std::string webview;
};

// The labels of a web view of the shell; none for a web view the shell does not know.
using LabelLookup = std::function<std::optional<ViewLabels>(WebKitWebView*)>;
// Handles one request on the UI thread; `reply` may be called later, at most once counts.
using RequestHandler = std::function<void(BridgeRequest request, Reply reply)>;

// Registers the bridge scheme on `context`, secure and CORS-enabled. The calling document's
// origin is the Origin header that the engine set on the request; the labels are those of the web
// view that made it, and its top-level document is the one `track_top_level_document` saw commit.
// Requests of web views that `labels` does not know are refused.
void register_bridge_scheme(WebKitWebContext* context, LabelLookup labels, RequestHandler handler);

// Follows the address of `view`'s top-level document, which the local-origin check judges a call
// against. It changes when a load commits, not when a navigation starts, so a framed page of the
// asset origin never counts as the top-level document while its parent is still shown. Call it
// once for every web view that uses the bridge, before its first load; a view without it has no
// local top-level document.
void track_top_level_document(WebKitWebView* view);

// A request's body, read up to one byte past kMaxBridgeBodyBytes so that an oversized one is seen
// as such; the error text when the stream fails.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> read_request_body(GInputStream* stream);

// Adds the bridge script at document start to every frame of the web views that use `manager`.
void add_bridge_script(WebKitUserContentManager* manager);

}  // namespace platform::ipc::webkit
