// The script injected into the main frame of workspace windows.
#pragma once

#include <string_view>

namespace korvana {

// Every occurrence of kOriginPlaceholder is replaced by the workspace origin as a JSON string
// literal before the script is injected, so it stands where a string literal belongs.
inline constexpr std::string_view kOriginPlaceholder = "__KORVANA_ORIGIN__";

// The notification bridge itself comes later; until then the script only carries the origin.
inline constexpr std::string_view notification_shim_script =
    R"js(// Korvana notification shim. __KORVANA_ORIGIN__ is the workspace origin, a JSON string.
(function () {
  "use strict";
  var workspaceOrigin = __KORVANA_ORIGIN__;
  if (typeof workspaceOrigin !== "string") {
    return;
  }
})();
)js";

}  // namespace korvana
