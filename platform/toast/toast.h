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

// Called once on the UI thread with the notification server's answer: success once it has taken
// the notification, otherwise the facility's own error text.
using Shown = std::function<void(Result<void>)>;

// Hands `toast` to the desktop's notification server without waiting for it; `shown` may be
// called before this returns (a notification refused at once).
void show_toast(const AppHandle& app, Toast toast, Shown shown);

}  // namespace platform::toast
