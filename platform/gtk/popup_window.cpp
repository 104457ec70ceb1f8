#include "platform/gtk/popup_window.h"

#include "platform/gtk/callback_guard.h"

namespace platform::gtk {

namespace {

void ready_to_show_cb(WebKitWebView* view, gpointer data) noexcept {
  guard_callback("a new window's geometry", [&] {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (!GTK_IS_WINDOW(toplevel)) {
      return;
    }
    auto* window = GTK_WINDOW(toplevel);
    GdkRectangle requested{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &requested);
    if (requested.width > 0 && requested.height > 0) {
      gtk_window_resize(window, requested.width, requested.height);
    }
    if (requested.x != 0 || requested.y != 0) {
      gtk_window_move(window, requested.x, requested.y);
    }
    if (GPOINTER_TO_INT(data) != 0) {
      gtk_widget_show(toplevel);
    }
  });
}

void close_cb(WebKitWebView* view, gpointer) noexcept {
  guard_callback("a page's close request", [&] {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (!GTK_IS_WINDOW(toplevel)) {
      return;
    }
    // Once only: each gtk_window_close queues an idle of its own, and one queued after the
    // window is gone would reach it freed. The engine asks again for every window.close().
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&close_cb), nullptr);
    // As the close button: the host sees the close request, from an idle of GTK's own.
    gtk_window_close(GTK_WINDOW(toplevel));
  });
}

}  // namespace

WebKitWebView* new_related_web_view(WebKitWebView* opener, WebKitUserContentManager* scripts) {
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener,
                                      "user-content-manager", scripts, nullptr));
}

void show_when_ready(WebKitWebView* view, bool visible) {
  g_signal_connect(view, "ready-to-show", G_CALLBACK(&ready_to_show_cb),
                   GINT_TO_POINTER(visible ? 1 : 0));
}

void close_on_page_request(WebKitWebView* view) {
  g_signal_connect(view, "close", G_CALLBACK(&close_cb), nullptr);
}

}  // namespace platform::gtk
