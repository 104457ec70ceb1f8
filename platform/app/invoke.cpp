#include "platform/app/invoke.h"

#include <utility>

namespace platform {

Responder::Responder(Reply reply) : shared_(std::make_shared<Shared>(Shared{std::move(reply)})) {}

void Responder::resolve(nlohmann::ordered_json value) { finish(true, std::move(value)); }

void Responder::reject(nlohmann::ordered_json error) { finish(false, std::move(error)); }

bool Responder::responded() const { return shared_->done; }

void Responder::finish(bool ok, nlohmann::ordered_json value) {
  if (shared_->done) {
    return;
  }
  shared_->done = true;
  if (shared_->reply) {
    shared_->reply(ok, std::move(value));
  }
}

}  // namespace platform
