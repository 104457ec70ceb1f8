#include "platform/windows/single_instance/hand_over_window.h"

#include <memory>
#include <string_view>
#include <utility>

#include "platform/single_instance/payload.h"

namespace platform::windows::single_instance {

namespace {

// WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT: never activated,
// never drawn, never in the taskbar, never hit by the mouse.
constexpr DWORD kExtendedStyle = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW |
                                 WS_EX_TRANSPARENT;
static_assert(kExtendedStyle == 0x080800A0);
// A top-level window rather than a message-only one, so that FindWindowW finds it.
constexpr LONG_PTR kStyle = static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE);

// What the window holds between WM_CREATE and WM_DESTROY.
struct WindowData {
  SecondInstanceCallback on_second_instance;
};

WindowData* window_data(HWND window) {
  return reinterpret_cast<WindowData*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Answered TRUE whatever it holds; kinds other than the two payload forms do nothing else.
LRESULT receive_copy_data(HWND window, const COPYDATASTRUCT* data) noexcept {
  WindowData* held = window_data(window);
  if (data == nullptr || held == nullptr) {
    return TRUE;
  }
  const std::string_view bytes =
      data->lpData == nullptr
          ? std::string_view{}
          : std::string_view(static_cast<const char*>(data->lpData), data->cbData);
  try {
    const auto hand_over = platform::single_instance::decode_payload(
        static_cast<std::uint32_t>(data->dwData), bytes);
    if (hand_over && held->on_second_instance) {
      held->on_second_instance(hand_over->args, hand_over->cwd);
    }
  } catch (...) {
    // Nothing may unwind through the window procedure; a failed hand-over is dropped.
  }
  return TRUE;
}

LRESULT CALLBACK hand_over_window_proc(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) noexcept {
  switch (message) {
    case WM_CREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      return 0;
    }
    case WM_DESTROY:
      delete window_data(window);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return 0;
    case WM_COPYDATA:
      return receive_copy_data(window, reinterpret_cast<const COPYDATASTRUCT*>(lparam));
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

HWND create_hand_over_window(const GuardNames& names, SecondInstanceCallback on_second_instance) {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = hand_over_window_proc;
  window_class.hInstance = module;
  window_class.lpszClassName = names.window_class.c_str();
  RegisterClassExW(&window_class);

  auto data = std::make_unique<WindowData>(std::move(on_second_instance));
  const HWND window =
      CreateWindowExW(kExtendedStyle, names.window_class.c_str(), names.window_title.c_str(), 0, 0,
                      0, 0, 0, nullptr, nullptr, module, data.get());
  if (window == nullptr) {
    return nullptr;  // WM_CREATE never ran, so the data is still ours to free
  }
  data.release();  // freed by WM_DESTROY
  SetWindowLongPtrW(window, GWL_STYLE, kStyle);
  return window;
}

}  // namespace platform::windows::single_instance
