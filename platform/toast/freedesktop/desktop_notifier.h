// Desktop notifications on the freedesktop.org notification server of the session bus, over
// GDBus. This header names no GLib type.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/toast/toast.h"

namespace platform::toast::freedesktop {

// The longest a notification waits for the server (for the bus, the server's capabilities and
// its Notify answer together); then it fails.
inline constexpr std::chrono::milliseconds kReplyTimeout{20000};
// Notifications waiting for the server at one time; past this, a new one fails at once. Room
// for a page's burst at start, while the bus and the capabilities are still being asked.
inline constexpr std::size_t kMaxWaiting = 2000;

// Lives on the UI thread, whose main loop delivers the server's answers and signals. The server
// is another process: nothing here waits on it.
class DesktopNotifier {
 public:
  DesktopNotifier();
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Sends `toast` with a "default" action, the click; `shown` gets the server's answer (or why
  // there is none: no bus, no server, no answer in time, too many waiting), at once when the
  // notification is refused before it is sent. A server that has left a call unanswered past
  // kReplyTimeout gets no other until it answers one or another server takes its place;
  // meanwhile every notification fails at once. The click handler is kept until the server reports the
  // notification closed or the server goes away. Signals of a server that answered are the only
  // road to a click. The capabilities are asked once per server.
  void show(Toast toast, Shown shown);

  // How many shown notifications are kept for their clicks.
  [[nodiscard]] std::size_t kept() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace platform::toast::freedesktop
