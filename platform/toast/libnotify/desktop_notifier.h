// Desktop notifications through libnotify, on the freedesktop.org notification server of the
// session bus. This header names no GLib type.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/app/result.h"
#include "platform/toast/toast.h"

namespace platform::toast::libnotify {

// Lives on the UI thread, whose main loop delivers the server's signals.
class DesktopNotifier {
 public:
  DesktopNotifier();
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Shows `toast` with a "default" action, the click. Its click handler is kept until the server
  // reports the notification closed. Without a server (or a bus) the error says why.
  [[nodiscard]] Result<void> show(Toast toast);

  // How many shown notifications are kept for their clicks.
  [[nodiscard]] std::size_t kept() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::toast::libnotify
