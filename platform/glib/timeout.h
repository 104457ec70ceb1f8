// A main-loop timeout that ends with its holder, so its callback never outlives its data.
#pragma once

#include <glib.h>

#include <chrono>
#include <utility>

namespace platform::glib {

class Timeout {
 public:
  Timeout() = default;
  ~Timeout() { stop(); }
  Timeout(const Timeout&) = delete;
  Timeout& operator=(const Timeout&) = delete;

  // Calls `callback` once with `data` after `delay`, in place of any timeout still running.
  void start(std::chrono::milliseconds delay, GSourceFunc callback, gpointer data) {
    stop();
    id_ = g_timeout_add(static_cast<guint>(delay.count()), callback, data);
  }
  void stop() {
    if (id_ != 0) {
      g_source_remove(std::exchange(id_, 0));
    }
  }
  // For the callback, which ends its source itself by returning G_SOURCE_REMOVE.
  void fired() { id_ = 0; }
  [[nodiscard]] bool running() const { return id_ != 0; }

 private:
  guint id_ = 0;
};

}  // namespace platform::glib
