// A tray icon as a StatusNotifierItem on the session bus (GDBus), with its menu exported through
// libdbusmenu-glib. This header names no GLib type.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/app/result.h"
#include "platform/tray/tray_types.h"

namespace platform::gtk {

struct StatusNotifierEvents {
  // A menu item's click, after a check item's mark has been inverted.
  std::function<void(const std::string& item_id)> on_menu_click;
  std::function<void(const tray::IconEvent& event)> on_icon_event;
};

// Lives on the UI thread, whose main loop delivers the bus's calls. Activate, SecondaryActivate
// and ContextMenu are the left, middle and right button's release; ContextMenu also pops the
// menu up where the host asks.
class StatusNotifierItem {
 public:
  // Exports the item and its menu once the session bus is connected, which happens off the
  // main loop, and registers them with the desktop's StatusNotifierWatcher then and whenever a
  // watcher appears. Without a session bus, or where the bus refuses the objects, the item is
  // kept unseen. `sequence` tells the process's items apart in their bus names.
  [[nodiscard]] static Result<std::unique_ptr<StatusNotifierItem>> create(
      const tray::TrayIconOptions& options, const std::string& app_id, const std::string& title,
      StatusNotifierEvents events, std::uint32_t sequence);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  void set_tooltip(const std::string& text);
  [[nodiscard]] Result<bool> is_checked(std::string_view item_id) const;
  [[nodiscard]] Result<void> set_checked(std::string_view item_id, bool checked);

 private:
  struct Impl;
  explicit StatusNotifierItem(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::gtk
