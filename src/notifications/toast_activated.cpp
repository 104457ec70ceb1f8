#include "src/notifications/toast_activated.h"

namespace korvana {

std::string notification_click_script(std::uint32_t id) {
  return "window.__korvanaNotificationClick&&window.__korvanaNotificationClick(" +
         std::to_string(id) + ")";
}

void on_toast_activated(const platform::AppHandle& app, const std::string& label,
                        std::uint32_t id) {
  const auto window = app.get_window(label);
  if (!window) {
    return;
  }
  // Each request is a convenience: one that fails does not stop the next.
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
  (void)window->eval(notification_click_script(id));
}

}  // namespace korvana
