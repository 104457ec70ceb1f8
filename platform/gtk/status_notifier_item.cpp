/*
 * Publishes a tray icon on the session bus as a StatusNotifierItem object with a dbusmenu menu,
 * and routes the host's calls to the program's event handlers. create fills an Impl with the icon,
 * tooltip and menu records, parses the introspection XML and asks for the session bus. Once a
 * connection arrives, export_on registers the object, starts the menu server, claims a per-process
 * bus name and watches for the watcher; try_register runs once the name is owned and the watcher
 * present. Clicks from the exported menu and from the PopupMenu both go through Impl::activate,
 * which flips check marks before calling on_menu_click.
 */
#include "platform/gtk/status_notifier_item.h"

#include <gio/gio.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <utility>
#include <vector>

#include "platform/dbus/session_bus.h"
#include "platform/glib/owned.h"
#include "platform/gtk/callback_guard.h"
#include "platform/gtk/popup_menu.h"
#include "platform/gtk/status_notifier_watcher.h"
#include "platform/tray/status_notifier_values.h"

namespace platform::gtk {

namespace {

using glib::GObjectRef;

// The StatusNotifierItem specification (freedesktop.org, as KDE published it).
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kCategory = "ApplicationStatus";
constexpr const char* kStatus = "Active";
// The WindowId reported: no window belongs to the item.
constexpr int kNoWindow = 0;
// GDBus's value for its default call timeout.
constexpr int kUseDefaultTimeout = -1;

// export_on registers interfaces[0], so this interface must stay first. Every property is
// read-only, served by get_property_cb.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// The program's view of one menu entry, next to its dbusmenu item. The vector keeps options.menu's
// order, which the popup's indices rely on.
struct MenuRecord {
  std::string id;  // empty for a separator
  std::string text;
  bool check = false;
  GObjectRef<DbusmenuMenuitem> item;
};

// Separators get only the separator type. Item and CheckItem get a label passed through
// tray::dbusmenu_label, and CheckItem also gets the check toggle type and its starting state.
GObjectRef<DbusmenuMenuitem> new_menu_item(const tray::MenuEntry& entry) {
  auto item = GObjectRef<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
  std::visit(
      [&item](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, tray::Separator>) {
          dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TYPE, "separator");
        } else {
          dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_LABEL,
                                         tray::dbusmenu_label(value.text).c_str());
        }
        if constexpr (std::is_same_v<T, tray::CheckItem>) {
          dbusmenu_menuitem_property_set(item.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                         DBUSMENU_MENUITEM_TOGGLE_CHECK);
          dbusmenu_menuitem_property_set_int(item.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                             value.checked
                                                 ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                                 : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
        }
      },
      entry);
  return item;
}

// A separator leaves id and text empty and check false, which is how find, activate and show_popup
// tell it apart.
MenuRecord record_of(const tray::MenuEntry& entry) {
  MenuRecord record{.id = {}, .text = {}, .check = false, .item = new_menu_item(entry)};
  if (const auto* item = std::get_if<tray::Item>(&entry)) {
    record.id = item->id;
    record.text = item->text;
  } else if (const auto* check = std::get_if<tray::CheckItem>(&entry)) {
    record.id = check->id;
    record.text = check->text;
    record.check = true;
  }
  return record;
}

// A check item's state is kept only in its dbusmenu property, so every read and write goes there.
bool is_marked(DbusmenuMenuitem* item) {
  return dbusmenu_menuitem_property_get_int(item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE) ==
         DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED;
}

void set_mark(DbusmenuMenuitem* item, bool checked) {
  dbusmenu_menuitem_property_set_int(item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                     checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                             : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
}

// An empty a(iiay) array, for the pixmap properties that have nothing to show.
GVariant* no_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

// Its address is the callback data given to GDBus, the menu items and the bus request, so it lives
// in a unique_ptr and does not move.
struct StatusNotifierItem::Impl {
  std::string app_id;
  std::string title;
  std::string tooltip;
  bool item_is_menu = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;  // ARGB32, network byte order
  StatusNotifierEvents events;

  GObjectRef<DbusmenuMenuitem> root;
  std::vector<MenuRecord> menu;
  GObjectRef<DbusmenuServer> menu_server;
  PopupMenu popup;  // for a host that asks the program to show the menu itself

  // The pending session-bus request, whose callback captures this Impl.
  std::unique_ptr<dbus::SessionBusRequest> bus_request;
  glib::GDBusNodeInfoPtr info;
  // Joins the pid in bus_name, so items of one process get different names when callers pass
  // different values.
  std::uint32_t sequence = 0;
  GObjectRef<GDBusConnection> bus;  // none: not yet, or no session bus and the item stays unseen
  std::string bus_name;
  // A zero id means nothing was registered, owned or watched, and the destructor skips it.
  guint object_id = 0;
  guint name_owner_id = 0;
  guint watcher_id = 0;
  bool name_owned = false;
  bool watcher_present = false;

  // Undoes export_on's registrations, then detaches item_activated_cb from every item, so an item
  // still referenced by the root or the menu server cannot call into this Impl after it is
  // destroyed.
  ~Impl() {
    if (watcher_id != 0) {
      g_bus_unwatch_name(watcher_id);
    }
    if (name_owner_id != 0) {
      g_bus_unown_name(name_owner_id);
    }
    if (object_id != 0) {
      g_dbus_connection_unregister_object(bus.get(), object_id);
    }
    for (const MenuRecord& record : menu) {
      g_signal_handlers_disconnect_by_data(record.item.get(), this);
    }
  }

  // Separators never match, not even for an empty id.
  MenuRecord* find(std::string_view id) {
    const auto found = std::ranges::find_if(
        menu, [id](const MenuRecord& record) { return !record.id.empty() && record.id == id; });
    return found == menu.end() ? nullptr : &*found;
  }

  // A click on a menu entry, from the exported menu or the popped-up one.
  void activate(const MenuRecord& record) const {
    // A separator does nothing.
    if (record.id.empty()) {
      return;
    }
    if (record.check) {
      // The mark flips before the handler runs, so is_checked inside the handler already reports
      // the new state.
      set_mark(record.item.get(), !is_marked(record.item.get()));
    }
    // Copied so that the id outlives the record if the handler tears the item down.
    const std::string id = record.id;
    const auto on_menu_click = events.on_menu_click;  // the handler may end the application
    if (on_menu_click) {
      on_menu_click(id);
    }
  }

  // Entries are built in menu order, so the index the popup reports is an index into menu; only
  // check items can show a mark.
  void show_popup(int x, int y) {
    std::vector<PopupEntry> entries;
    for (const MenuRecord& record : menu) {
      entries.push_back(PopupEntry{.text = record.text,
                                   .separator = record.id.empty(),
                                   .check = record.check,
                                   .checked = record.check && is_marked(record.item.get())});
    }
    popup.show(entries, x, y, [this](std::size_t index) {
      // Guards against an index outside menu.
      if (index < menu.size()) {
        activate(menu[index]);
      }
    });
  }

  // One pixmap of width by height holding the ARGB bytes; an empty pixel buffer gives an empty
  // array. Example: a 16 by 16 icon gives one entry (16, 16, 1024 bytes).
  GVariant* icon_pixmaps() const {
    if (pixels.empty()) {
      return no_pixmaps();
    }
    // The bytes are copied into the variant, so it does not borrow pixels.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixels.data(), pixels.size(),
                                                sizeof(std::uint8_t));
    // @ay takes the byte array variant built above as it is.
    GVariant* pixmap = g_variant_new("(ii@ay)", width, height, bytes);
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &pixmap, 1);
  }

  // Each call builds a new value from the current fields, so set_tooltip only needs to update
  // tooltip and emit NewToolTip.
  GVariant* property(std::string_view name) const {
    if (name == "Category") return g_variant_new_string(kCategory);
    if (name == "Id") return g_variant_new_string(app_id.c_str());
    if (name == "Title") return g_variant_new_string(title.c_str());
    if (name == "Status") return g_variant_new_string(kStatus);
    if (name == "WindowId") return g_variant_new_int32(kNoWindow);
    if (name == "IconPixmap") return icon_pixmaps();
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return no_pixmaps();
    if (name == "ToolTip") {
      // The tuple is icon name, icon pixmaps, title and description: the tooltip text goes in as
      // the title, and the other parts stay empty.
      return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), tooltip.c_str(), "");
    }
    if (name == "ItemIsMenu") return g_variant_new_boolean(item_is_menu ? TRUE : FALSE);
    if (name == "Menu") return g_variant_new_object_path(kMenuPath);
    return g_variant_new_string("");  // the icon, overlay, attention and movie names
  }

  void emit(const char* signal) const {
    // With no bus yet, or none at all, the signal is dropped.
    if (bus) {
      g_dbus_connection_emit_signal(bus.get(), nullptr, kItemPath, kItemInterface, signal,
                                    nullptr, nullptr);
    }
  }

  // Registration needs both our name and a watcher; a watcher that appears later is told again.
  void try_register() const {
    // Runs again on every acquisition of the name and every appearance of the watcher. The reply
    // is not awaited, and any error it carries is ignored.
    if (!name_owned || !watcher_present) {
      return;
    }
    g_dbus_connection_call(bus.get(), kWatcherName, kWatcherPath, kWatcherInterface,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, kUseDefaultTimeout, nullptr, nullptr,
                           nullptr);
  }

  void export_on(GObjectRef<GDBusConnection> connection);

  // Activate reports a left click and SecondaryActivate a middle click. ContextMenu shows the
  // popup and then reports a right click. Scroll is answered but reports nothing.
  static void method_call_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer data) noexcept {
    guard_callback("a tray icon's call", [&] {
      auto& self = *static_cast<Impl*>(data);
      const std::string_view name(method);
      gint32 x = 0;
      gint32 y = 0;
      // Scroll's arguments are (is), so only the other methods are read as two ints.
      if (name != "Scroll") {
        g_variant_get(parameters, "(ii)", &x, &y);
      }
      // The host's call is answered before any handler runs, whatever the handler then does.
      g_dbus_method_invocation_return_value(invocation, nullptr);
      std::optional<tray::IconEvent> event;
      if (name == "Activate") {
        event = tray::Click{tray::MouseButton::Left, tray::ButtonState::Up};
      } else if (name == "SecondaryActivate") {
        event = tray::Click{tray::MouseButton::Middle, tray::ButtonState::Up};
      } else if (name == "ContextMenu") {
        // The popup is shown before the right click is reported to the handler.
        self.show_popup(x, y);
        event = tray::Click{tray::MouseButton::Right, tray::ButtonState::Up};
      }
      if (event && self.events.on_icon_event) {
        const auto on_icon_event = self.events.on_icon_event;  // the handler may end the app
        on_icon_event(*event);
      }
    });
  }

  static GVariant* get_property_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* name, GError**, gpointer data) noexcept {
    return guard_callback("a tray icon's property",
                          [&] { return static_cast<Impl*>(data)->property(name); });
  }

  // The signal carries the item rather than its id, so the record is found by item pointer.
  static void item_activated_cb(DbusmenuMenuitem* item, guint, gpointer data) noexcept {
    guard_callback("a tray menu click", [&] {
      const auto& self = *static_cast<Impl*>(data);
      const auto found = std::ranges::find_if(
          self.menu, [item](const MenuRecord& record) { return record.item.get() == item; });
      if (found != self.menu.end()) {
        self.activate(*found);
      }
    });
  }

  // Whichever of the name and the watcher arrives second brings the registration.
  static void name_acquired_cb(GDBusConnection*, const gchar*, gpointer data) noexcept {
    guard_callback("a tray icon's bus name", [data] {
      auto& self = *static_cast<Impl*>(data);
      self.name_owned = true;
      self.try_register();
    });
  }

  // With G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, a lost name is not waited for; the item registers
  // again only if the name is acquired again.
  static void name_lost_cb(GDBusConnection*, const gchar*, gpointer data) noexcept {
    static_cast<Impl*>(data)->name_owned = false;
  }

  static void watcher_appeared_cb(GDBusConnection*, const gchar*, const gchar*,
                                  gpointer data) noexcept {
    guard_callback("a tray watcher", [data] {
      auto& self = *static_cast<Impl*>(data);
      self.watcher_present = true;
      self.try_register();
    });
  }

  // A watcher that appears later calls watcher_appeared_cb, which registers again.
  static void watcher_vanished_cb(GDBusConnection*, const gchar*, gpointer data) noexcept {
    static_cast<Impl*>(data)->watcher_present = false;
  }
};

// Runs when the bus request delivers a connection. The object is registered first, and the
// connection is kept only if that succeeds, so after a refusal bus stays empty and emit sends
// nothing.
void StatusNotifierItem::Impl::export_on(GObjectRef<GDBusConnection> connection) {
  GError* raw_error = nullptr;
  // Static, so it outlives every registration; there is no set_property handler.
  static const GDBusInterfaceVTable kVTable = {&method_call_cb, &get_property_cb, nullptr, {}};
  object_id = g_dbus_connection_register_object(connection.get(), kItemPath, info->interfaces[0],
                                                &kVTable, this, nullptr, &raw_error);
  if (object_id == 0) {
    const glib::GErrorPtr ignored(raw_error);  // refused: the item stays unseen, as without a bus
    return;
  }
  bus = std::move(connection);
  // The menu server is set up only after the object is registered.
  menu_server = GObjectRef<DbusmenuServer>::adopt(dbusmenu_server_new(kMenuPath));
  dbusmenu_server_set_root(menu_server.get(), root.get());

  // Example: pid 4242 and sequence 0 give "org.kde.StatusNotifierItem-4242-0".
  bus_name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" +
             std::to_string(sequence);
  // If another owner holds the name, name_lost_cb runs and the item does not queue for it.
  name_owner_id = g_bus_own_name_on_connection(bus.get(), bus_name.c_str(),
                                               G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                               &name_acquired_cb, &name_lost_cb, this, nullptr);
  // GDBus calls one of the two handlers right away with the watcher's current state, and again on
  // every change.
  watcher_id = g_bus_watch_name_on_connection(bus.get(), kWatcherName,
                                              G_BUS_NAME_WATCHER_FLAGS_NONE, &watcher_appeared_cb,
                                              &watcher_vanished_cb, this, nullptr);
}

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

StatusNotifierItem::~StatusNotifierItem() = default;

// The XML parse, the only step that can fail here, runs before the bus request starts, so a failed
// create starts no bus work. impl.get() stays valid as callback data because the heap object moves
// into the StatusNotifierItem unchanged.
Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(
    const tray::TrayIconOptions& options, const std::string& app_id, const std::string& title,
    StatusNotifierEvents events, std::uint32_t sequence) {
  auto impl = std::make_unique<Impl>();
  impl->app_id = app_id;
  impl->title = title;
  impl->tooltip = options.tooltip;
  impl->item_is_menu = options.menu_on_left_click;
  impl->width = static_cast<std::int32_t>(options.icon.width);
  impl->height = static_cast<std::int32_t>(options.icon.height);
  impl->pixels = tray::argb32_network_order(options.icon);
  impl->events = std::move(events);
  impl->root = GObjectRef<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
  for (const tray::MenuEntry& entry : options.menu) {
    MenuRecord record = record_of(entry);
    dbusmenu_menuitem_child_append(impl->root.get(), record.item.get());
    // Connected before the record is stored, with the Impl's address as data; the destructor
    // disconnects it by that data.
    g_signal_connect(record.item.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                     G_CALLBACK(&Impl::item_activated_cb), impl.get());
    impl->menu.push_back(std::move(record));
  }

  GError* raw_error = nullptr;
  impl->info.reset(g_dbus_node_info_new_for_xml(kIntrospection, &raw_error));
  if (!impl->info) {
    const glib::GErrorPtr error(raw_error);
    // The parse error's message becomes the returned error.
    return std::unexpected(std::string("tray icon: ") + error->message);
  }
  impl->sequence = sequence;
  // Captures the raw Impl; export_on runs whenever the request delivers a connection.
  impl->bus_request = std::make_unique<dbus::SessionBusRequest>(
      [item = impl.get()](GObjectRef<GDBusConnection> connection, const GError*) {
        // No session bus: no desktop could show the icon, and the program runs on without it.
        if (connection) {
          item->export_on(std::move(connection));
        }
      });
  return std::unique_ptr<StatusNotifierItem>(new StatusNotifierItem(std::move(impl)));
}

// Before the bus exists, only the stored text changes, and the host reads it when it asks for
// ToolTip.
void StatusNotifierItem::set_tooltip(const std::string& text) {
  impl_->tooltip = text;
  impl_->emit("NewToolTip");
}

// Only check items qualify: an unknown id, a plain item or a separator gives an error naming the
// id.
Result<bool> StatusNotifierItem::is_checked(std::string_view item_id) const {
  const MenuRecord* record = impl_->find(item_id);
  if (record == nullptr || !record->check) {
    return std::unexpected("no check item '" + std::string(item_id) + "'");
  }
  return is_marked(record->item.get());
}

// Changes the mark without calling on_menu_click.
Result<void> StatusNotifierItem::set_checked(std::string_view item_id, bool checked) {
  const MenuRecord* record = impl_->find(item_id);
  if (record == nullptr || !record->check) {
    return std::unexpected("no check item '" + std::string(item_id) + "'");
  }
  set_mark(record->item.get(), checked);
  return {};
}

}  // namespace platform::gtk
