/*
 * Takes one transport request through three gates in order: the target from method and path, the
 * access check on command, labels and addresses, then the body decoded by the target's kind. A
 * request that passes all three goes to the dispatcher. Every exit answers through one OnceReply,
 * whose copies share a single guard.
 */
#include "platform/ipc/page_call.h"

#include <utility>

#include "platform/ipc/bridge_protocol.h"

namespace platform::ipc {

void handle_bridge_request(const platform::acl::AccessControl& access, const BridgeRequest& request,
                           const CallDispatch& dispatch, Reply reply) {
  // Wrapped before the first answer, so the dispatcher's copy and the fallback below share one
  // guard: if the dispatcher answers and still returns false, the fallback is dropped.
  const Reply answer = OnceReply(std::move(reply));
  const auto target = parse_bridge_target(request.method, request.path);
  if (!target) {
    answer(false, target.error());
    return;
  }
  // The top-level address is passed as a view into `request`, which outlives the check.
  const auto checked = access.check({.command = target->command,
                                     .window_label = request.window_label,
                                     .webview_label = request.webview_label,
                                     .url = request.origin,
                                     .top_level_url = request.top_level_url
                                                          ? std::optional<std::string_view>(*request.top_level_url)
                                                          : std::nullopt});
  if (!checked) {
    answer(false, checked.error());
    return;
  }
  auto body = decode_bridge_body(target->kind, request.body);
  if (!body) {
    answer(false, body.error());
    return;
  }
  const bool handled = dispatch(AdmittedCall{.command = target->command,
                                             .body = std::move(*body),
                                             .window_label = request.window_label,
                                             .webview_label = request.webview_label},
                                answer);
  // Only admitted names get here, and each has its handler; a gap is answered, never left hanging.
  if (!handled) answer(false, platform::acl::not_allowed_message(target->command));
}

}  // namespace platform::ipc
