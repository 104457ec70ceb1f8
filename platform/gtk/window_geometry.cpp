#include "platform/gtk/window_geometry.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace platform::gtk {
namespace {

[[nodiscard]] bool has_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  return native != nullptr && (gdk_window_get_state(native) & state) != 0;
}

[[nodiscard]] int scale_of(GtkWindow* window) {
  return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window)));
}

[[nodiscard]] std::uint32_t physical_length(int application_pixels, int scale) {
  return static_cast<std::uint32_t>(std::max(0, application_pixels)) *
         static_cast<std::uint32_t>(scale);
}

// GTK refuses a size below one pixel.
[[nodiscard]] int application_length(std::uint32_t physical, int scale) {
  const std::uint32_t length = physical / static_cast<std::uint32_t>(scale);
  return static_cast<int>(std::clamp<std::uint32_t>(length, 1, std::numeric_limits<int>::max()));
}

struct XFreeDeleter {
  void operator()(::Window* list) const noexcept { XFree(list); }
};
using XWindowList = std::unique_ptr<::Window, XFreeDeleter>;

// On X11 the frame a window manager puts around a window is its ancestor just below the root
// (without a window manager, the window itself); the server gives its corner in physical
// pixels. Reckoning the corner from the frame-extents property instead reads a wrong place
// while the window manager is changing the frame, as it does when it maximizes.
[[nodiscard]] std::optional<PhysicalPosition> x11_frame_corner(GtkWindow* window) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native == nullptr || !GDK_IS_X11_WINDOW(native) ||
      gtk_widget_get_mapped(GTK_WIDGET(window)) == FALSE) {
    return std::nullopt;
  }
  GdkDisplay* display = gdk_window_get_display(native);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  ::Window frame = GDK_WINDOW_XID(native);
  std::optional<PhysicalPosition> corner;
  for (;;) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(xdisplay, frame, &root, &parent, &children, &count) == 0) {
      break;
    }
    const XWindowList owned(children);
    if (parent == root || parent == 0) {
      int x = 0;
      int y = 0;
      unsigned int width = 0;
      unsigned int height = 0;
      unsigned int border = 0;
      unsigned int depth = 0;
      if (XGetGeometry(xdisplay, frame, &root, &x, &y, &width, &height, &border, &depth) != 0) {
        corner = PhysicalPosition{x, y};
      }
      break;
    }
    frame = parent;
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  return corner;
}

}  // namespace

bool is_minimized(GtkWindow* window) { return has_state(window, GDK_WINDOW_STATE_ICONIFIED); }

bool is_fullscreen(GtkWindow* window) { return has_state(window, GDK_WINDOW_STATE_FULLSCREEN); }

PhysicalSize inner_size(GtkWindow* window) {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  const int scale = scale_of(window);
  return PhysicalSize{physical_length(width, scale), physical_length(height, scale)};
}

PhysicalPosition outer_position(GtkWindow* window) {
  if (const auto corner = x11_frame_corner(window)) {
    return *corner;
  }
  int x = 0;
  int y = 0;
  gtk_window_get_position(window, &x, &y);
  const int scale = scale_of(window);
  return PhysicalPosition{x * scale, y * scale};
}

std::vector<MonitorArea> monitors() {
  std::vector<MonitorArea> areas;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) {
    return areas;
  }
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (monitor == nullptr) {
      continue;
    }
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    areas.push_back(MonitorArea{
        .position = {geometry.x * scale, geometry.y * scale},
        .size = {physical_length(geometry.width, scale), physical_length(geometry.height, scale)},
    });
  }
  return areas;
}

void set_outer_position(GtkWindow* window, PhysicalPosition position) {
  const int scale = scale_of(window);
  gtk_window_move(window, position.x / scale, position.y / scale);
}

void set_inner_size(GtkWindow* window, PhysicalSize size) {
  const int scale = scale_of(window);
  gtk_window_resize(window, application_length(size.width, scale),
                    application_length(size.height, scale));
}

void maximize(GtkWindow* window) {
  // GTK sends a size asked for on a shown window only at its next layout; sent now, it reaches
  // the window manager before the maximize, and is the size the window returns to afterwards.
  gtk_container_check_resize(GTK_CONTAINER(window));
  gtk_window_maximize(window);
}

void set_fullscreen(GtkWindow* window, bool fullscreen) {
  if (fullscreen) {
    gtk_window_fullscreen(window);
  } else {
    gtk_window_unfullscreen(window);
  }
}

}  // namespace platform::gtk
