// The permission manifests the application is built with.
#pragma once

#include "platform/acl/manifest.h"

namespace korvana {

// The manifest table: the application's own manifest "__app__" (an allow- and a deny- permission
// for each of its three commands) and the manifests of the shell's core and of the facilities
// that offer page commands. No capability grants any permission of the latter.
[[nodiscard]] platform::acl::ManifestTable permission_manifests();

// The application's own manifest alone.
[[nodiscard]] platform::acl::Manifest app_permission_manifest();

}  // namespace korvana
