/*
 * Wraps a Reply in shared state; the first call through any copy marks it answered and forwards,
 * later calls return at once. An empty Reply still counts as answered.
 */
#include "platform/ipc/reply.h"

#include <utility>

namespace platform::ipc {

OnceReply::OnceReply(Reply reply) : shared_(std::make_shared<Shared>(Shared{std::move(reply)})) {}

void OnceReply::operator()(bool ok, nlohmann::ordered_json value) const {
  if (std::exchange(shared_->answered, true)) {
    return;
  }
  if (shared_->reply) {
    shared_->reply(ok, std::move(value));
  }
}

bool OnceReply::answered() const { return shared_->answered; }

}  // namespace platform::ipc
