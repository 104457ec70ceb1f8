// The window-state store's table and its rules: restore at creation, follow moves, size changes
// and close requests in memory, save the whole table. Every call comes on the UI thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/app/physical_geometry.h"
#include "platform/app/result.h"
#include "platform/app/runtime.h"
#include "platform/window_state/state_flags.h"
#include "platform/window_state/window_record.h"

namespace platform::window_state {

class Store {
 public:
  // `states` are the kinds followed while windows move, change size and ask to close.
  explicit Store(StateFlags states) : states_(states) {}

  // Reads the file; a file that is missing, unreadable or not understood gives an empty table.
  void load(const std::filesystem::path& file);

  // Applies the label's record to its new window, or makes one from the window when the table
  // has none (or only the default record); a window operation that fails ends it there.
  Result<void> restore(Runtime& runtime, std::string_view label, StateFlags kinds);
  // After a restore, successful or not, the label has a record from now on.
  void ensure_record(std::string_view label);

  void moved(Runtime& runtime, std::string_view label, PhysicalPosition position);
  void resized(Runtime& runtime, std::string_view label, PhysicalSize size);
  void close_requested(Runtime& runtime, std::string_view label);

  // Refreshes the record of every open window (`is_open`), then writes the whole table to `file`,
  // creating its folder. A failing query writes nothing.
  Result<void> save(Runtime& runtime, const std::function<bool(std::string_view)>& is_open,
                    const std::filesystem::path& file, StateFlags kinds);

  [[nodiscard]] WindowTable table() const;

 private:
  StateFlags states_;
  mutable std::mutex table_mutex_;
  WindowTable table_;
  // The restore lock: moves and size changes that a restore causes leave the record alone. Only
  // the UI thread restores, and its own events come back to it while it holds the lock, so this
  // is a flag rather than a mutex it would try to take twice.
  std::atomic<bool> restoring_{false};

  [[nodiscard]] bool follows(StateFlag kind) const { return has(states_, kind); }
};

}  // namespace platform::window_state
