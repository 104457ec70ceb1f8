// Application-wide events, as facilities and the run callback see them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "platform/app/window_event.h"

namespace platform {

class AppHandle;

struct Ready {};
struct ExitRequested {
  std::optional<int> code;  // none when the last window closed
};
struct Exit {};
struct WindowEventRun {
  std::string label;
  WindowEvent event;
};

using RunEvent = std::variant<Ready, ExitRequested, Exit, WindowEventRun>;

using RunCallback = std::function<void(AppHandle app, const RunEvent& event)>;

}  // namespace platform
