/*
 * Puts the never policy on a view's settings; engine_default changes nothing, leaving the engine's
 * own setting in place.
 */
#include "platform/gtk/engine_acceleration.h"

namespace platform::gtk {

void apply_acceleration(WebKitWebView* view, Acceleration acceleration) {
  if (acceleration == Acceleration::never) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

}  // namespace platform::gtk
