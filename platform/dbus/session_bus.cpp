/*
 * Connects to the session bus asynchronously. A Pending record, owned by the lookup and freed in
 * its callback, points back at the request. Whichever goes first clears the other's link, so the
 * callback never reaches a destroyed request.
 */
#include "platform/dbus/session_bus.h"

#include <memory>
#include <utility>

#include "platform/gtk/callback_guard.h"

namespace platform::dbus {

struct SessionBusRequest::Pending {
  SessionBusRequest* request = nullptr;  // none once the request was dropped
  OnReady on_ready;

  static void ready_cb(GObject*, GAsyncResult* result, gpointer data) noexcept {
    gtk::guard_callback("the session bus", [&] {
      // Owned from here, so the record is freed on every path, a dropped request included.
      const std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
      GError* raw_error = nullptr;
      auto connection =
          glib::GObjectRef<GDBusConnection>::adopt(g_bus_get_finish(result, &raw_error));
      const glib::GErrorPtr error(raw_error);
      if (pending->request == nullptr) {
        return;
      }
      // Cleared before on_ready, so a request destroyed from inside on_ready does not touch the
      // freed record.
      pending->request->pending_ = nullptr;
      pending->on_ready(std::move(connection), error.get());
    });
  }
};

SessionBusRequest::SessionBusRequest(OnReady on_ready)
    : pending_(new Pending{.request = this, .on_ready = std::move(on_ready)}) {
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, &Pending::ready_cb, pending_);
}

SessionBusRequest::~SessionBusRequest() {
  if (pending_ != nullptr) {
    pending_->request = nullptr;
  }
}

}  // namespace platform::dbus
