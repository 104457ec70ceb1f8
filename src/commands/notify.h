// "notify": a workspace page's notification becomes a desktop notification.
#pragma once

#include <string>
#include <string_view>

#include "platform/app/app_handle.h"
#include "platform/app/invoke.h"

namespace korvana {

inline constexpr std::string_view kNotCallerWindowError = "current webview is not a webview window";

// Checks the caller, reads "id", "title" and "body", cuts the title and body to their limits and
// shows them under the configured identifier; a click brings the calling window back and tells
// its page. Answers `invoke` with null once the notification server has taken the notification,
// which may be after this returns; otherwise with the caller check's error, an argument error or
// the facility's text.
void notify(const platform::AppHandle& app, const platform::Invoke& invoke);

}  // namespace korvana
