// The informational attention request: the window's taskbar button flashes.
#pragma once

#include <windows.h>

namespace platform::windows::attention {

// FLASHW_TRAY, four flashes, the default rate: the taskbar button only, never the caption.
inline constexpr DWORD kFlashFlags = FLASHW_TRAY;
inline constexpr UINT kFlashCount = 4;
inline constexpr DWORD kFlashTimeout = 0;

// Flashes `window` unless it is the active window and not minimised; call it on the window's
// thread. True when a flash was asked for.
bool request_attention(HWND window);

}  // namespace platform::windows::attention
