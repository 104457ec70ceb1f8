// The desktop's StatusNotifierWatcher on the session bus (the StatusNotifierItem specification,
// freedesktop.org, as KDE published it).
#pragma once

namespace platform::gtk {

inline constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
inline constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";

}  // namespace platform::gtk
