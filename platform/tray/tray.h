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
using HostStateHandler = std::function<void(AppHandle app, HostState state)>;

struct TrayIconHandlers {
  MenuEventHandler on_menu_event;
  IconEventHandler on_icon_event;
};

// Builds the icon and shows it where the desktop shows tray icons; the shell keeps it until the
// process ends. A desktop without a tray host does not make this fail: the icon is kept and
// shows once a host appears.
[[nodiscard]] Result<TrayIcon> build_tray_icon(const AppHandle& app, TrayIconOptions options,
                                               TrayIconHandlers handlers);

// Whether a tray host shows the icons now; Unknown until the desktop has answered. Asks no one.
[[nodiscard]] HostState tray_host_state(const AppHandle& app);
// Calls `handler` on the UI thread with every later change of the tray host's state, for the
// life of the application.
void on_tray_host_change(const AppHandle& app, HostStateHandler handler);

}  // namespace platform::tray
