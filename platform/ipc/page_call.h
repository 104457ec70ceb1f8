// One page call from the bridge transport to the command dispatcher: read, checked, dispatched.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/acl/access_control.h"
#include "platform/ipc/args.h"
#include "platform/ipc/reply.h"

namespace platform::ipc {

// A request as the transport received it. Origin and labels come from the engine and the web
// view that made the request, never from the page's message.
struct BridgeRequest {
  std::string method;
  std::string path;
  std::string origin;  // empty when the engine gave none
  std::string window_label;
  std::string webview_label;
  std::vector<std::uint8_t> body;
  // The web view's top-level document address; none when the transport cannot tell.
  std::optional<std::string> top_level_url{};
};

// A call that passed the access check.
struct AdmittedCall {
  std::string command;
  Body body;
  std::string window_label;
  std::string webview_label;
};

// Runs the command; returns whether it handled the call. It may answer later, through `reply`.
using CallDispatch = std::function<bool(AdmittedCall call, Reply reply)>;

// Reads the request, checks it, and hands an admitted call to `dispatch`. Every failure is
// answered through `reply` (at most one answer reaches it): a malformed request, a refused
// call ("Command NAME not allowed by ACL"), and a call the dispatcher did not handle.
void handle_bridge_request(const platform::acl::AccessControl& access, const BridgeRequest& request,
                           const CallDispatch& dispatch, Reply reply);

}  // namespace platform::ipc
