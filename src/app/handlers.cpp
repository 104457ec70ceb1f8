/*
 * Passes each window event, with the window's app, to the tray's close handling.
 */
#include "src/app/handlers.h"

#include "src/tray/tray_events.h"

namespace korvana {

void on_window_event(platform::Window window, platform::WindowEvent& event) {
  close_main_to_tray(window.app(), window, event);
}

}  // namespace korvana
