/*
 * Drives request_attention on a real top-level window in three states: it returns false for the
 * foreground window and true for a minimised window or one shown without activation.
 */
#include "platform/windows/attention/attention.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using platform::windows::attention::request_attention;

class Attention : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"korvana-attention-test";
    // The registration result is ignored, so a class already registered by an earlier SetUp does
    // no harm; only the window's creation is asserted.
    RegisterClassExW(&window_class);
    window_ = CreateWindowExW(0, window_class.lpszClassName, L"Korvana Workspace",
                              WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                              window_class.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override { DestroyWindow(window_); }

  HWND window_ = nullptr;
};

TEST_F(Attention, ActiveWindowIsLeftAlone) {
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  ASSERT_EQ(GetForegroundWindow(), window_);
  EXPECT_FALSE(request_attention(window_));
}

TEST_F(Attention, MinimisedWindowFlashes) {
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  ShowWindow(window_, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(window_));
  EXPECT_TRUE(request_attention(window_));
}

TEST_F(Attention, WindowInTheBackgroundFlashes) {
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  // SW_SHOWNOACTIVATE shows the window without making it the foreground one, which the assertion
  // confirms before the call.
  ASSERT_NE(GetForegroundWindow(), window_);
  EXPECT_TRUE(request_attention(window_));
}

}  // namespace
