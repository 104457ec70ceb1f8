// The default window icon: the running executable's icon group 32512 at the system's icon size.
#pragma once

#include <optional>

#include "platform/app/image.h"

namespace platform::windows::icon {

// The id under which the executable carries its icon group (IDI_APPLICATION's number).
inline constexpr int kDefaultIconId = 32512;

// None when the executable has no such icon, the icon is monochrome, or its bitmaps cannot be
// read; the handles taken so far are released either way.
[[nodiscard]] std::optional<Image> load_default_window_icon();

}  // namespace platform::windows::icon
