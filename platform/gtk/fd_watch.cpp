/*
 * Bridges descriptor readiness into the GLib default main context. The handler is moved to the
 * heap, and the GLib source owns it from then on. It is called through a guarded trampoline and
 * deleted by GLib when the source goes away.
 */
#include "platform/gtk/fd_watch.h"

#include <glib-unix.h>
#include <glib.h>

#include <utility>

#include "platform/gtk/callback_guard.h"

namespace platform::gtk {

namespace {

using InputHandler = std::function<bool()>;

// A false return removes the source, and GLib then calls delete_handler_cb on the handler.
gboolean fd_input_cb(gint /*fd*/, GIOCondition /*condition*/, gpointer data) noexcept {
  return guard_callback("a descriptor handler", [data] {
    return (*static_cast<InputHandler*>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  });
}

void delete_handler_cb(gpointer data) noexcept { delete static_cast<InputHandler*>(data); }

}  // namespace

WatchId add_fd_watch(int fd, std::function<bool()> on_input) {
  return g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd,
                            static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                            &fd_input_cb, new InputHandler(std::move(on_input)),
                            &delete_handler_cb);
}

// Removing the source also deletes its handler through the destroy notify.
void remove_fd_watch(WatchId id) { g_source_remove(id); }

}  // namespace platform::gtk
