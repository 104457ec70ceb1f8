/*
 * Builds a GTK menu from PopupEntry values and pops it up at a screen point for a caller that has
 * no input event to give. show destroys the previous menu, creates the items, tags each one with
 * its entry index as object data and connects it to Impl::activate_cb, which passes the index to
 * the stored on_choice. trigger_event makes a right-button press for GTK's popup call, and
 * coordinates are divided by the root window's scale factor first.
 */
#include "platform/gtk/popup_menu.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

#include "platform/glib/owned.h"
#include "platform/gtk/callback_guard.h"

namespace platform::gtk {

namespace {

// Object-data key under which each item's entry index is stored as a pointer-sized integer.
constexpr const char* kIndexKey = "korvana-popup-index";
// GDK numbers the secondary (right) button 3.
constexpr guint kRightButton = 3;

struct GdkEventFree {
  void operator()(GdkEvent* event) const noexcept { gdk_event_free(event); }
};
using GdkEventPtr = std::unique_ptr<GdkEvent, GdkEventFree>;

// GTK pops a menu up in answer to an event; a bus call is none, so the pointer's own right-button
// press at the asked point stands for it.
GdkEventPtr trigger_event(GdkWindow* root, int x, int y) {
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  GdkEventPtr event(gdk_event_new(GDK_BUTTON_PRESS));
  // The event gets a reference of its own, which gdk_event_free drops with the event.
  event->button.window = GDK_WINDOW(g_object_ref(root));
  event->button.send_event = TRUE;
  // No real timestamp exists, so the current time is used.
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = event->button.x_root = x;
  event->button.y = event->button.y_root = y;
  event->button.button = kRightButton;
  gdk_event_set_device(event.get(), pointer);
  return event;
}

// separator is checked before check; a check entry starts in the state checked gives.
GtkWidget* new_entry(const PopupEntry& entry) {
  if (entry.separator) {
    return gtk_separator_menu_item_new();
  }
  if (!entry.check) {
    return gtk_menu_item_new_with_label(entry.text.c_str());
  }
  GtkWidget* check = gtk_check_menu_item_new_with_label(entry.text.c_str());
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(check), entry.checked ? TRUE : FALSE);
  return check;
}

}  // namespace

// Its heap address is the data every item's handler receives, so it stays fixed for the
// PopupMenu's life.
struct PopupMenu::Impl {
  glib::GObjectRef<GtkWidget> menu;
  std::function<void(std::size_t)> on_choice;

  // Destroys the menu so that no item is left to call activate_cb with this Impl after it is gone.
  ~Impl() { drop(); }

  void drop() {
    if (menu) {
      gtk_widget_destroy(menu.get());
      menu = {};
    }
  }

  static void activate_cb(GtkMenuItem* item, gpointer data) noexcept {
    guard_callback("a tray menu choice", [&] {
      // The index goes through a pointer: stored as a gpointer in show and cast back here.
      const auto index =
          reinterpret_cast<std::size_t>(g_object_get_data(G_OBJECT(item), kIndexKey));
      // Copied before the call because a show from the handler would assign a new on_choice while
      // the old one is still running.
      const auto on_choice = static_cast<Impl*>(data)->on_choice;  // it may replace the menu
      if (on_choice) {
        on_choice(index);
      }
    });
  }
};

PopupMenu::PopupMenu() : impl_(std::make_unique<Impl>()) {}

PopupMenu::~PopupMenu() = default;

void PopupMenu::show(const std::vector<PopupEntry>& entries, int x, int y,
                     std::function<void(std::size_t index)> on_choice) {
  // Only the new items stay connected to this Impl.
  impl_->drop();
  impl_->on_choice = std::move(on_choice);
  impl_->menu = glib::GObjectRef<GtkWidget>::adopt(gtk_menu_new());
  for (std::size_t index = 0; index < entries.size(); ++index) {
    GtkWidget* item = new_entry(entries[index]);
    // Separators get neither index nor handler, but they still count in the indices. Example: for
    // {A, separator, B}, choosing B reports 2.
    if (!entries[index].separator) {
      // Connected after the mark is set: setting it activates the item.
      g_object_set_data(G_OBJECT(item), kIndexKey, reinterpret_cast<gpointer>(index));
      g_signal_connect(item, "activate", G_CALLBACK(&Impl::activate_cb), impl_.get());
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(impl_->menu.get()), item);
  }
  gtk_widget_show_all(impl_->menu.get());
  GdkWindow* root = gdk_screen_get_root_window(gdk_screen_get_default());
  // The host names the point in the screen's pixels; GTK places menus in application pixels.
  const int scale = std::max(1, gdk_window_get_scale_factor(root));
  const GdkEventPtr event = trigger_event(root, x / scale, y / scale);
  // A 1x1 rectangle, with both gravities north-west, puts the menu's top-left corner on the point.
  const GdkRectangle point{x / scale, y / scale, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(impl_->menu.get()), root, &point, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, event.get());
}

}  // namespace platform::gtk
