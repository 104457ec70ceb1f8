// The tray: an icon with a tooltip and a menu, and the events a person raises on them.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/app/app_handle.h"
#include "platform/app/image.h"
#include "platform/app/result.h"
#include "platform/tray/tray_icon.h"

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

struct TrayIconOptions {
  std::string id;
  Image icon;
  std::string tooltip;
  std::vector<MenuEntry> menu;
  // Off: a left click is the icon's event and only a right click opens the menu.
  bool menu_on_left_click = true;
};

// Called on the UI thread: the chosen menu item's id, or the icon's event.
using MenuEventHandler = std::function<void(AppHandle app, const std::string& item_id)>;
using IconEventHandler = std::function<void(AppHandle app, const IconEvent& event)>;

struct TrayIconHandlers {
  MenuEventHandler on_menu_event;
  IconEventHandler on_icon_event;
};

// Builds the icon and shows it where the desktop shows tray icons; the shell keeps it until the
// process ends. A desktop without a tray host does not make this fail: the icon is kept and
// shows once a host appears.
[[nodiscard]] Result<TrayIcon> build_tray_icon(const AppHandle& app, TrayIconOptions options,
                                               TrayIconHandlers handlers);

}  // namespace platform::tray
