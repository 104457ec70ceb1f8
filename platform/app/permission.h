// Permission requests of web views, in the shell's own numbering.
#pragma once

#include <cstdint>

namespace platform {

using PermissionKind = std::uint8_t;

// The engine's request types map onto these numbers; a request for both microphone and camera
// is delivered as both.
namespace permission_kind {
inline constexpr PermissionKind kMicrophone = 0;
inline constexpr PermissionKind kCamera = 1;
inline constexpr PermissionKind kGeolocation = 2;
inline constexpr PermissionKind kNotifications = 3;
inline constexpr PermissionKind kClipboardRead = 4;
inline constexpr PermissionKind kUnrecognised = 15;
}  // namespace permission_kind

// Default leaves the decision to the engine's own behaviour.
enum class PermissionAnswer { Allow, Deny, Default };

}  // namespace platform
