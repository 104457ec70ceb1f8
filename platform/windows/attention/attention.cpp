/*
 * Flashes a window's taskbar button through FlashWindowEx with the header's flags, count and rate,
 * and skips the flash when the window is already the foreground window and not minimised.
 */
#include "platform/windows/attention/attention.h"

namespace platform::windows::attention {

bool request_attention(HWND window) {
  if (GetForegroundWindow() == window && !IsIconic(window)) {
    return false;
  }
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = window;
  flash.dwFlags = kFlashFlags;
  flash.uCount = kFlashCount;
  flash.dwTimeout = kFlashTimeout;
  FlashWindowEx(&flash);
  return true;
}

}  // namespace platform::windows::attention
