// Whether the desktop's StatusNotifierWatcher has a tray host registered, followed on the session
// bus without ever waiting for it. This header names no GLib type.
#pragma once

#include <functional>
#include <memory>

#include "platform/tray/tray_types.h"

namespace platform::gtk {

// Lives on the UI thread, whose main loop delivers the bus's answers. Unknown until the first
// answer: the watcher's IsStatusNotifierHostRegistered, read whenever a watcher appears and after
// a host leaves, and its StatusNotifierHostRegistered signal. No session bus, no watcher, or a
// watcher that does not answer in time counts as no host.
class TrayHostWatch {
 public:
  using OnChange = std::function<void(tray::HostState state)>;

  [[nodiscard]] static std::unique_ptr<TrayHostWatch> start(OnChange on_change);
  ~TrayHostWatch();
  TrayHostWatch(const TrayHostWatch&) = delete;
  TrayHostWatch& operator=(const TrayHostWatch&) = delete;

  [[nodiscard]] tray::HostState state() const;

 private:
  struct Impl;
  explicit TrayHostWatch(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::gtk
