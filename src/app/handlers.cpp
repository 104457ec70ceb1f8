#include "src/app/handlers.h"

namespace korvana {

void on_window_event(platform::Window /*window*/, platform::WindowEvent& /*event*/) {}

}  // namespace korvana
