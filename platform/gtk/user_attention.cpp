/*
 * Raises the window's urgency hint only when the user may not be looking at it, and lowers it
 * unconditionally.
 */
#include "platform/gtk/user_attention.h"

namespace platform::gtk {

namespace {

bool is_minimised(GtkWindow* window) {
  // An unrealised window has no GdkWindow and counts as not minimised.
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  return native != nullptr &&
         (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

}  // namespace

void request_attention(GtkWindow* window) {
  if (gtk_window_is_active(window) != FALSE && !is_minimised(window)) {
    return;
  }
  gtk_window_set_urgency_hint(window, TRUE);
}

void clear_attention(GtkWindow* window) { gtk_window_set_urgency_hint(window, FALSE); }

}  // namespace platform::gtk
