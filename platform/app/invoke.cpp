/*
 * Responder turns resolve into a true-flagged reply and reject into a false-flagged one, sent
 * through a once-only wrapper that responded queries.
 */
#include "platform/app/invoke.h"

#include <utility>

namespace platform {

Responder::Responder(Reply reply) : reply_(std::move(reply)) {}

void Responder::resolve(nlohmann::ordered_json value) { reply_(true, std::move(value)); }

void Responder::reject(nlohmann::ordered_json error) { reply_(false, std::move(error)); }

bool Responder::responded() const { return reply_.answered(); }

}  // namespace platform
