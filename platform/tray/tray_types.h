// The tray's values: an icon's options, its menu entries and the events a person raises on it.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/app/image.h"

namespace platform::tray {

// Menu entries; every item is enabled and has no keyboard accelerator.
struct Item {
  std::string id;
  std::string text;
  friend bool operator==(const Item&, const Item&) = default;
};
// The menu inverts the mark of a check item before it reports the item's click.
struct CheckItem {
  std::string id;
  std::string text;
  bool checked = false;
  friend bool operator==(const CheckItem&, const CheckItem&) = default;
};
struct Separator {
  friend bool operator==(const Separator&, const Separator&) = default;
};
using MenuEntry = std::variant<Item, CheckItem, Separator>;

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Down, Up };
struct Click {
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
};
struct DoubleClick {
  MouseButton button = MouseButton::Left;
};
struct PointerEnter {};
struct PointerMove {};
struct PointerLeave {};
using IconEvent = std::variant<Click, DoubleClick, PointerEnter, PointerMove, PointerLeave>;

// Whether the desktop shows tray icons: a tray host is registered with its watcher. Unknown
// until the desktop has answered.
enum class HostState { Unknown, Present, Absent };

struct TrayIconOptions {
  std::string id;
  Image icon;
  std::string tooltip;
  std::vector<MenuEntry> menu;
  // Off: a left click is the icon's event and only a right click opens the menu.
  bool menu_on_left_click = true;
};

}  // namespace platform::tray
