/*
 * Maps an engine permission request to the permission kinds the shell knows, then folds the
 * handler's answers for those kinds into one answer. permission_kinds picks the kinds, and
 * combined_answer asks about each.
 */
#include "platform/gtk/permission_kinds.h"

#include <algorithm>

namespace platform::gtk {

namespace kinds = permission_kind;

namespace {

// Screen capture, or a request for no device at all, yields kUnrecognised alone. Example: audio
// and video without display give {kMicrophone, kCamera}, microphone first.
std::vector<PermissionKind> user_media_kinds(const EngineRequest& request) {
  if (request.display || (!request.audio && !request.video)) {
    return {kinds::kUnrecognised};
  }
  std::vector<PermissionKind> asked;
  if (request.audio) asked.push_back(kinds::kMicrophone);
  if (request.video) asked.push_back(kinds::kCamera);
  return asked;
}

}  // namespace

// RequestType::other leaves the switch and falls through to kUnrecognised.
std::vector<PermissionKind> permission_kinds(const EngineRequest& request) {
  switch (request.type) {
    case RequestType::user_media:
      return user_media_kinds(request);
    case RequestType::geolocation:
      return {kinds::kGeolocation};
    case RequestType::notification:
      return {kinds::kNotifications};
    case RequestType::clipboard_read:
      return {kinds::kClipboardRead};
    case RequestType::other:
      break;
  }
  return {kinds::kUnrecognised};
}

// Every kind is asked before any answer is judged, even when an early answer is Deny. Example:
// {Allow, Default} gives Default, {Allow, Deny} gives Deny, and an empty span gives Default
// without asking.
PermissionAnswer combined_answer(std::span<const PermissionKind> kinds, const AskKind& ask) {
  std::vector<PermissionAnswer> answers;
  answers.reserve(kinds.size());
  for (const PermissionKind kind : kinds) {
    answers.push_back(ask(kind));
  }
  if (answers.empty()) {
    return PermissionAnswer::Default;
  }
  if (std::ranges::find(answers, PermissionAnswer::Deny) != answers.end()) {
    return PermissionAnswer::Deny;
  }
  const bool all_allowed = std::ranges::all_of(
      answers, [](PermissionAnswer answer) { return answer == PermissionAnswer::Allow; });
  return all_allowed ? PermissionAnswer::Allow : PermissionAnswer::Default;
}

}  // namespace platform::gtk
