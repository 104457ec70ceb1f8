// The engine's hardware-acceleration policy put on a web view.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/gtk/acceleration_policy.h"

namespace platform::gtk {

void apply_acceleration(WebKitWebView* view, Acceleration acceleration);

}  // namespace platform::gtk
