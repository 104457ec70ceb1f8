// The tray: building an icon with its handlers.
#pragma once

#include <functional>
#include <string>

#include "platform/app/app_handle.h"
#include "platform/app/result.h"
#include "platform/tray/tray_icon.h"
#include "platform/tray/tray_types.h"

namespace platform::tray {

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
