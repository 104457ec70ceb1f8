/*
 * Compares the default window icon with reference RGBA pixels stored as resources of this test
 * program, at the system's large-icon size.
 */
#include "platform/windows/icon/default_icon.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::windows::icon::load_default_window_icon;

// The resource id of the expected RGBA rows of the image of `size` pixels.
constexpr int kExpectedImageBase = 1000;

// The reference for N pixels is RCDATA resource 1000 + N, e.g. 1032 for 32. An absent resource
// gives an empty vector, which the test reports as a missing image.
std::vector<std::uint8_t> expected_rgba(int size) {
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kExpectedImageBase + size),
                                    MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) {
    return {};
  }
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  return {bytes, bytes + SizeofResource(module, found)};
}

TEST(DefaultWindowIcon, IsTheResourceImageAtTheSystemIconSize) {
  const int width = GetSystemMetrics(SM_CXICON);
  const int height = GetSystemMetrics(SM_CYICON);
  // References are keyed by one size, so only square icons can be checked.
  ASSERT_EQ(width, height);

  const auto icon = load_default_window_icon();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, static_cast<std::uint32_t>(width));
  EXPECT_EQ(icon->height, static_cast<std::uint32_t>(height));

  const std::vector<std::uint8_t> expected = expected_rgba(width);
  ASSERT_FALSE(expected.empty()) << "no image of " << width << " pixels in icons/";
  EXPECT_EQ(icon->rgba, expected);
}

}  // namespace
