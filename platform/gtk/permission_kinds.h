// How the engine's permission requests are put to the shell's permission handlers. Free of GTK
// types, so the rules are tested without a display.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "platform/app/permission.h"

namespace platform::gtk {

// The engine's request types that the shell's numbering tells apart.
enum class RequestType { user_media, geolocation, notification, clipboard_read, other };

struct EngineRequest {
  RequestType type = RequestType::other;
  // The devices a user-media request asks for.
  bool audio = false;
  bool video = false;
  bool display = false;
};

// The kinds to ask the handler about, in order; never empty. Microphone and camera together are
// asked as both. Screen capture is no camera or microphone use, so a request that includes it
// is unrecognised, as is every other type.
[[nodiscard]] std::vector<PermissionKind> permission_kinds(const EngineRequest& request);

using AskKind = std::function<PermissionAnswer(PermissionKind)>;

// Asks about every kind. Allow only when every kind is allowed; an explicit refusal of any kind
// refuses the request; otherwise the engine decides.
[[nodiscard]] PermissionAnswer combined_answer(std::span<const PermissionKind> kinds,
                                               const AskKind& ask);

}  // namespace platform::gtk
