// The desktop's default handler for a URL, through GIO's launcher API: the handler registered for
// "x-scheme-handler/<scheme>" (freedesktop.org MIME applications associations) gets the URL as an
// argument of its Exec line.
#pragma once

#include <gio/gio.h>

#include <string>

#include "platform/app/result.h"

namespace platform::opener {

// `context` (may be null) carries the display and start-up notification to the launched handler.
[[nodiscard]] Result<void> launch_default_handler(const std::string& url,
                                                  GAppLaunchContext* context);

}  // namespace platform::opener
