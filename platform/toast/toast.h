// A desktop notification as the shell asks for one, and the call that shows it.
#pragma once

#include <functional>
#include <string>

#include "platform/app/result.h"

namespace platform {
class AppHandle;
}

namespace platform::toast {

struct Toast {
  // The application the notification is shown under.
  std::string app_id;
  // Plain texts; the facility escapes them where the notification server reads markup.
  std::string title;
  std::string body;
  // Called on the UI thread for each click, for as long as the notification server keeps the
  // notification.
  std::function<void()> on_click;
};

// Hands `toast` to the desktop's notification server. The error is the facility's own text.
[[nodiscard]] Result<void> show_toast(const AppHandle& app, Toast toast);

}  // namespace platform::toast
