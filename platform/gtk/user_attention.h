// A request for the user's attention, informational kind: the window's urgency hint.
#pragma once

#include <gtk/gtk.h>

namespace platform::gtk {

// Sets the urgency hint unless the window is the active one and not minimised.
void request_attention(GtkWindow* window);
// Called when the window gets the focus: the request has been answered.
void clear_attention(GtkWindow* window);

}  // namespace platform::gtk
