// The document-title handler of every workspace window.
#pragma once

#include <string>

#include "platform/app/app_handle.h"
#include "platform/app/window.h"

namespace korvana {

// The window's native title becomes `title`. For "main" the title's unread count replaces
// AppState.unread_count; when it rose and "main" is not focused, the user's attention is asked
// for. Every platform error is ignored.
void on_title_changed(const platform::AppHandle& app, const platform::Window& window,
                      const std::string& title);

}  // namespace korvana
