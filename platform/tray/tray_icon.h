// A handle to one tray icon of the application, found by its id.
#pragma once

#include <string>
#include <string_view>

#include "platform/app/result.h"

namespace platform {

namespace detail {
class AppCore;
}

namespace tray {

// Cheap to copy; operations on an icon that no longer exists return an error.
class TrayIcon {
 public:
  TrayIcon(detail::AppCore* core, std::string id) : core_(core), id_(std::move(id)) {}

  [[nodiscard]] const std::string& id() const { return id_; }

  [[nodiscard]] Result<void> set_tooltip(const std::string& text) const;
  // The mark of the menu's check item `item_id`.
  [[nodiscard]] Result<bool> is_checked(std::string_view item_id) const;
  [[nodiscard]] Result<void> set_checked(std::string_view item_id, bool checked) const;

 private:
  detail::AppCore* core_;
  std::string id_;
};

}  // namespace tray
}  // namespace platform
