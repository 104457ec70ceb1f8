// A click on a desktop notification that a page's "notify" showed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/app/app_handle.h"

namespace korvana {

// "window.__korvanaNotificationClick&&window.__korvanaNotificationClick(<id>)"
[[nodiscard]] std::string notification_click_script(std::uint32_t id);

// Brings the window `label` back (unminimized, shown, focused) and tells its page which
// notification was clicked. A window closed since, or a request that fails, changes nothing else.
void on_toast_activated(const platform::AppHandle& app, const std::string& label, std::uint32_t id);

}  // namespace korvana
