#include "platform/window_state/store.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files/file_io.h"
#include "platform/window_state/window_state_file.h"

namespace platform::window_state {
namespace {

// Holds the restore lock for as long as it lives.
class RestoreScope {
 public:
  explicit RestoreScope(std::atomic<bool>& restoring) : restoring_(restoring) {
    restoring_.store(true);
  }
  RestoreScope(const RestoreScope&) = delete;
  RestoreScope& operator=(const RestoreScope&) = delete;
  ~RestoreScope() { restoring_.store(false); }

 private:
  std::atomic<bool>& restoring_;
};

// Left and top edges belong to the monitor, right and bottom edges do not. Wide arithmetic, so
// that a far corner cannot wrap around.
[[nodiscard]] bool contains(const MonitorArea& monitor, std::int64_t x, std::int64_t y) {
  const std::int64_t left = monitor.position.x;
  const std::int64_t top = monitor.position.y;
  return x >= left && x < left + monitor.size.width && y >= top && y < top + monitor.size.height;
}

[[nodiscard]] bool has_corner_on(const MonitorArea& monitor, const WindowRecord& record) {
  const std::int64_t left = record.x;
  const std::int64_t top = record.y;
  const std::int64_t right = left + record.width;
  const std::int64_t bottom = top + record.height;
  const std::array<std::pair<std::int64_t, std::int64_t>, 4> corners{
      {{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
  return std::ranges::any_of(corners,
                             [&](const auto& corner) { return contains(monitor, corner.first, corner.second); });
}

// Shows the window and gives it the focus.
[[nodiscard]] Result<void> show_and_focus(Runtime& runtime, std::string_view label) {
  if (auto shown = runtime.show(label); !shown) {
    return shown;
  }
  return runtime.set_focus(label);
}

// Puts the window where the record says, when any corner of the record's rectangle lies on a
// monitor that exists now; otherwise it stays where it was created.
[[nodiscard]] Result<void> place(Runtime& runtime, std::string_view label,
                                 const WindowRecord& record) {
  const auto monitors = runtime.monitors();
  if (!monitors) {
    return std::unexpected(monitors.error());
  }
  const bool on_a_monitor = std::ranges::any_of(
      *monitors, [&](const MonitorArea& monitor) { return has_corner_on(monitor, record); });
  if (!on_a_monitor) {
    return {};
  }
  // A maximized window's own position is where maximizing put it; it goes back to where it
  // stood before, and maximizing follows.
  const PhysicalPosition position = record.maximized
                                        ? PhysicalPosition{record.prev_x, record.prev_y}
                                        : PhysicalPosition{record.x, record.y};
  return runtime.set_outer_position(label, position);
}

// Applies the record in a fixed order; the first failing operation ends it.
[[nodiscard]] Result<void> apply(Runtime& runtime, std::string_view label,
                                 const WindowRecord& record, StateFlags kinds) {
  if (has(kinds, StateFlag::Decorations)) {
    if (auto done = runtime.set_decorations(label, record.decorated); !done) {
      return done;
    }
  }
  if (has(kinds, StateFlag::Position)) {
    if (auto done = place(runtime, label, record); !done) {
      return done;
    }
  }
  if (has(kinds, StateFlag::Size)) {
    if (auto done = runtime.set_inner_size(label, PhysicalSize{record.width, record.height});
        !done) {
      return done;
    }
  }
  // Never un-maximizes, never hides: the window keeps what it was created with.
  if (has(kinds, StateFlag::Maximized) && record.maximized) {
    if (auto done = runtime.maximize(label); !done) {
      return done;
    }
  }
  if (has(kinds, StateFlag::Fullscreen)) {
    if (auto done = runtime.set_fullscreen(label, record.fullscreen); !done) {
      return done;
    }
  }
  if (has(kinds, StateFlag::Visible) && record.visible) {
    return show_and_focus(runtime, label);
  }
  return {};
}

// Assigns a queried value, or passes the query's failure on.
template <class T, class Target>
[[nodiscard]] Result<void> take(Result<T> queried, Target& target) {
  if (!queried) {
    return std::unexpected(std::move(queried.error()));
  }
  target = std::move(*queried);
  return {};
}

struct FlagQuery {
  StateFlag kind;
  Result<bool> (Runtime::*query)(std::string_view);
  bool WindowRecord::*member;
};

// The flags a new record takes from its window, in this order, after its size and position.
const std::array<FlagQuery, 4> kFlagQueries{{
    {StateFlag::Maximized, &Runtime::is_maximized, &WindowRecord::maximized},
    {StateFlag::Visible, &Runtime::is_visible, &WindowRecord::visible},
    {StateFlag::Decorations, &Runtime::is_decorated, &WindowRecord::decorated},
    {StateFlag::Fullscreen, &Runtime::is_fullscreen, &WindowRecord::fullscreen},
}};

// A record made from the window as it is; a failing query gives none.
[[nodiscard]] Result<WindowRecord> record_from(Runtime& runtime, std::string_view label,
                                               StateFlags kinds) {
  WindowRecord record = kDefaultRecord;
  if (has(kinds, StateFlag::Size)) {
    PhysicalSize size;
    if (auto done = take(runtime.inner_size(label), size); !done) {
      return std::unexpected(done.error());
    }
    record.width = size.width;
    record.height = size.height;
  }
  if (has(kinds, StateFlag::Position)) {
    PhysicalPosition position;
    if (auto done = take(runtime.outer_position(label), position); !done) {
      return std::unexpected(done.error());
    }
    record.x = position.x;
    record.y = position.y;
  }
  for (const FlagQuery& flag : kFlagQueries) {
    if (!has(kinds, flag.kind)) {
      continue;
    }
    if (auto done = take((runtime.*flag.query)(label), record.*flag.member); !done) {
      return std::unexpected(done.error());
    }
  }
  return record;
}

// Brings the record up to date with its window; a failing query ends it with what was changed
// so far. A maximized or minimized window's size and position are not its own, so they stay.
[[nodiscard]] Result<void> refresh(Runtime& runtime, std::string_view label, WindowRecord& record,
                                   StateFlags kinds) {
  const bool geometry = has(kinds, StateFlag::Size) || has(kinds, StateFlag::Position);
  bool maximized = false;
  bool minimized = false;
  if (geometry || has(kinds, StateFlag::Maximized)) {
    if (auto done = take(runtime.is_maximized(label), maximized); !done) {
      return done;
    }
  }
  if (geometry) {
    if (auto done = take(runtime.is_minimized(label), minimized); !done) {
      return done;
    }
  }
  if (has(kinds, StateFlag::Maximized)) {
    record.maximized = maximized;
  }
  if (has(kinds, StateFlag::Fullscreen)) {
    if (auto done = take(runtime.is_fullscreen(label), record.fullscreen); !done) {
      return done;
    }
  }
  if (has(kinds, StateFlag::Decorations)) {
    if (auto done = take(runtime.is_decorated(label), record.decorated); !done) {
      return done;
    }
  }
  if (has(kinds, StateFlag::Visible)) {
    if (auto done = take(runtime.is_visible(label), record.visible); !done) {
      return done;
    }
  }
  const bool normal = !maximized && !minimized;
  if (has(kinds, StateFlag::Size) && normal) {
    PhysicalSize size;
    if (auto done = take(runtime.inner_size(label), size); !done) {
      return done;
    }
    if (size.width != 0 && size.height != 0) {
      record.width = size.width;
      record.height = size.height;
    }
  }
  if (has(kinds, StateFlag::Position) && normal) {
    PhysicalPosition position;
    if (auto done = take(runtime.outer_position(label), position); !done) {
      return done;
    }
    record.x = position.x;
    record.y = position.y;
  }
  return {};
}

}  // namespace

void Store::load(const std::filesystem::path& file) {
  WindowTable loaded;
  if (const auto bytes = files::read_whole_file(file, kMaxWindowStateFileSize)) {
    loaded = parse_window_state_text(*bytes).value_or(WindowTable{});
  }
  const std::scoped_lock lock(table_mutex_);
  table_ = std::move(loaded);
}

Result<void> Store::restore(Runtime& runtime, std::string_view label, StateFlags kinds) {
  const RestoreScope restoring(restoring_);
  const std::scoped_lock lock(table_mutex_);
  const auto found = table_.find(label);
  if (found != table_.end() && found->second != kDefaultRecord) {
    return apply(runtime, label, found->second, kinds);
  }
  auto made = record_from(runtime, label, kinds);
  if (!made) {
    return std::unexpected(made.error());
  }
  table_.insert_or_assign(std::string(label), *made);
  if (has(kinds, StateFlag::Visible)) {
    return show_and_focus(runtime, label);
  }
  return {};
}

void Store::ensure_record(std::string_view label) {
  const std::scoped_lock lock(table_mutex_);
  if (!table_.contains(label)) {
    table_.emplace(std::string(label), kDefaultRecord);
  }
}

void Store::moved(Runtime& runtime, std::string_view label, PhysicalPosition position) {
  if (!follows(StateFlag::Position) || restoring_.load()) {
    return;
  }
  if (runtime.is_minimized(label).value_or(false)) {
    return;  // a minimized window's position is the desktop's, not the user's
  }
  const std::scoped_lock lock(table_mutex_);
  const auto found = table_.find(label);
  if (found == table_.end()) {
    return;
  }
  WindowRecord& record = found->second;
  if (record.x == position.x && record.y == position.y) {
    // Not a move: the desktop reports the place the restore gave it only after the restore
    // ended, and taking that as one would lose where a maximized window came from.
    return;
  }
  record.prev_x = std::exchange(record.x, position.x);
  record.prev_y = std::exchange(record.y, position.y);
}

void Store::resized(Runtime& runtime, std::string_view label, PhysicalSize size) {
  if (!follows(StateFlag::Size) || restoring_.load()) {
    return;
  }
  if (runtime.is_maximized(label).value_or(false) || runtime.is_minimized(label).value_or(false)) {
    return;
  }
  const std::scoped_lock lock(table_mutex_);
  const auto found = table_.find(label);
  if (found == table_.end()) {
    return;
  }
  found->second.width = size.width;
  found->second.height = size.height;
}

void Store::close_requested(Runtime& runtime, std::string_view label) {
  const std::scoped_lock lock(table_mutex_);
  const auto found = table_.find(label);
  if (found != table_.end()) {
    (void)refresh(runtime, label, found->second, states_);
  }
}

Result<void> Store::save(Runtime& runtime, const std::function<bool(std::string_view)>& is_open,
                         const std::filesystem::path& file, StateFlags kinds) {
  const std::scoped_lock lock(table_mutex_);
  for (auto& [label, record] : table_) {
    if (!is_open(label)) {
      continue;  // written as it stands
    }
    if (auto done = refresh(runtime, label, record, kinds); !done) {
      return done;
    }
  }
  std::error_code created;
  std::filesystem::create_directories(file.parent_path(), created);
  if (created) {
    return std::unexpected(created.message());
  }
  return files::replace_file(file, format_window_state_text(table_));
}

WindowTable Store::table() const {
  const std::scoped_lock lock(table_mutex_);
  return table_;
}

}  // namespace platform::window_state
