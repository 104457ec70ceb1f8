/*
 * Loads the executable's default icon at the system icon size and turns it into an Image.
 * GetIconInfo gives the icon's colour and mask bitmaps, which are read as top-down 32-bit pixels
 * through a memory device context and passed to icon_image. The mask is read only when no colour
 * pixel has a non-zero alpha. Each handle is placed in its owning wrapper as soon as it is
 * obtained, so every early return releases what was taken.
 */
#include "platform/windows/icon/default_icon.h"

#include <windows.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/windows/icon/icon_pixels.h"
#include "platform/windows/win32/owned.h"

namespace platform::windows::icon {

namespace {

constexpr int kFallbackIconSize = 32;
constexpr WORD kBitsPerPixel = 32;

// GetSystemMetrics returns 0 on failure, so any value below 1 falls back to 32 pixels.
int metric_or_fallback(int metric) {
  const int value = GetSystemMetrics(metric);
  return value < 1 ? kFallbackIconSize : value;
}

// The bitmap as 32-bit pixels with rows from the top; none when fewer rows come back.
std::optional<std::vector<std::uint8_t>> read_pixels(HDC dc, HBITMAP bitmap, int width,
                                                     int height) {
  // The header asks GetDIBits for uncompressed 32-bit pixels at the requested size, whatever the
  // bitmap's own format is.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = kBitsPerPixel;
  info.bmiHeader.biCompression = BI_RGB;
  // The size is computed in std::size_t, so the width-by-height-by-four product is not limited to
  // int.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height) * kBytesPerPixel);
  const int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                              DIB_RGB_COLORS);
  // GetDIBits returns the number of lines copied and 0 on failure, so a short or failed read gives
  // none.
  if (lines < height) {
    return std::nullopt;
  }
  return pixels;
}

}  // namespace

std::optional<Image> load_default_window_icon() {
  const int width = metric_or_fallback(SM_CXICON);
  const int height = metric_or_fallback(SM_CYICON);
  const HMODULE module = GetModuleHandleW(nullptr);
  if (module == nullptr) {
    return std::nullopt;
  }
  const OwnedIcon icon(static_cast<HICON>(LoadImageW(
      module, MAKEINTRESOURCEW(kDefaultIconId), IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
  if (!icon) {
    return std::nullopt;
  }
  ICONINFO info{};
  if (!GetIconInfo(icon.get(), &info)) {
    return std::nullopt;
  }
  // Both bitmaps are wrapped before either is checked, so neither is left behind when the other is
  // missing.
  const OwnedBitmap colour_bitmap(info.hbmColor);
  const OwnedBitmap mask_bitmap(info.hbmMask);
  if (!colour_bitmap || !mask_bitmap) {
    return std::nullopt;  // a monochrome icon has no colour bitmap
  }
  const OwnedDeviceContext dc(CreateCompatibleDC(nullptr));
  if (!dc) {
    return std::nullopt;
  }
  auto colour = read_pixels(dc.get(), colour_bitmap.get(), width, height);
  if (!colour) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> mask;
  // The mask gives transparency only to an icon without alpha. With alpha present, an empty mask
  // span is passed and icon_image does not read it.
  if (lacks_alpha(*colour)) {
    auto mask_pixels = read_pixels(dc.get(), mask_bitmap.get(), width, height);
    if (!mask_pixels) {
      return std::nullopt;
    }
    mask = std::move(*mask_pixels);
  }
  return icon_image(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                    std::move(*colour), mask);
}

}  // namespace platform::windows::icon
