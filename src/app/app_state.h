// The shell's one managed state, shared by reference by every handler.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "src/app/guarded.h"
#include "src/app/launch_info.h"
#include "src/settings/types.h"

namespace korvana {

// Each mutex is taken alone, except that the deep-link handler holds `launch` and then takes
// `active_workspace`; nothing takes them in the other order.
struct AppState {
  Guarded<Settings> settings;
  Guarded<std::optional<Workspace>> active_workspace;
  Guarded<LaunchInfo> launch;
  std::atomic<std::uint32_t> popup_counter{0};
  std::atomic<std::uint32_t> unread_count{0};
  // Written by the page-load handler of "main", read by the permission handler; UI thread only.
  bool main_on_workspace = false;
  // Set while a deep link's return of "main" to the launcher page has not committed: until then
  // "get_launch" comes from the page being replaced and leaves the record for the new one.
  // Cleared by the page-load handler of "main"; UI thread only.
  bool launcher_reload_pending = false;
};

}  // namespace korvana
