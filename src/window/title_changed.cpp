#include "src/window/title_changed.h"

#include "src/app/app_state.h"
#include "src/app/lifecycle.h"
#include "src/tray/tray_ids.h"
#include "src/window/unread_count.h"

namespace korvana {

void on_title_changed(const platform::AppHandle& app, const platform::Window& window,
                      const std::string& title) {
  (void)window.set_title(title);
  if (!is_main_label(window.label())) {
    return;
  }
  const std::uint32_t count = parse_unread_count(title);
  const std::uint32_t previous = app.state<AppState>().unread_count.exchange(count);
  if (const auto tray = app.tray_by_id(std::string(kTrayId))) {
    (void)tray->set_tooltip(unread_tooltip(count));
  }
  if (count <= previous) {
    return;
  }
  const auto focused = window.is_focused();
  if (focused && !*focused) {
    (void)window.request_user_attention();
  }
}

}  // namespace korvana
