// The session bus, connected off the main loop.
#pragma once

#include <gio/gio.h>

#include <functional>

#include "platform/glib/owned.h"

namespace platform::dbus {

// Connecting and the bus's Hello are round trips the UI thread must not wait for. The lookup is
// never cancelled, as the connection it sets up is the process's shared one and a cancelled
// set-up fails every later user; a request dropped first only unhooks its callback.
class SessionBusRequest {
 public:
  // Gets the connection on the UI thread, or none and why when there is no session bus.
  using OnReady =
      std::function<void(glib::GObjectRef<GDBusConnection> connection, const GError* error)>;

  explicit SessionBusRequest(OnReady on_ready);
  ~SessionBusRequest();
  SessionBusRequest(const SessionBusRequest&) = delete;
  SessionBusRequest& operator=(const SessionBusRequest&) = delete;

 private:
  struct Pending;
  Pending* pending_;  // owned by the lookup; none once it has answered
};

}  // namespace platform::dbus
