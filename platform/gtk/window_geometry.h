// A toplevel window's state and geometry in physical pixels, and the monitors of its display.
// GTK speaks in application pixels; one of them is the scale factor's count of physical ones.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "platform/app/physical_geometry.h"

namespace platform::gtk {

[[nodiscard]] bool is_minimized(GtkWindow* window);
[[nodiscard]] bool is_fullscreen(GtkWindow* window);
[[nodiscard]] PhysicalSize inner_size(GtkWindow* window);
// The top-left corner of the frame the window manager put around the window.
[[nodiscard]] PhysicalPosition outer_position(GtkWindow* window);
[[nodiscard]] std::vector<MonitorArea> monitors();

void set_outer_position(GtkWindow* window, PhysicalPosition position);
void set_inner_size(GtkWindow* window, PhysicalSize size);
void set_fullscreen(GtkWindow* window, bool fullscreen);
void maximize(GtkWindow* window);

}  // namespace platform::gtk
