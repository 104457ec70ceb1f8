// "notify": a workspace page's notification becomes a desktop notification.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/app/app_handle.h"
#include "platform/app/invoke.h"

namespace korvana {

inline constexpr std::string_view kNotCallerWindowError = "current webview is not a webview window";

// Checks the caller, reads "id", "title" and "body", cuts the title and body to their limits and
// shows them under the configured identifier; a click brings the calling window back and tells
// its page. The error is the caller check's, an argument error or the facility's text.
[[nodiscard]] std::expected<void, std::string> notify(const platform::AppHandle& app,
                                                      const platform::Invoke& invoke);

}  // namespace korvana
