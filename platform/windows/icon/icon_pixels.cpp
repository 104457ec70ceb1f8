/*
 * Converts GDI's blue-green-red-alpha bytes into the platform's RGBA image. When every alpha byte
 * is zero, icon_image first takes each pixel's alpha from the mask, then swaps blue and red in
 * every whole pixel.
 */
#include "platform/windows/icon/icon_pixels.h"

#include <algorithm>
#include <utility>

namespace platform::windows::icon {

namespace {
constexpr std::size_t kBlue = 0;
constexpr std::size_t kRed = 2;
constexpr std::size_t kAlpha = 3;
constexpr std::uint8_t kOpaque = 0xFF;
constexpr std::uint8_t kTransparent = 0;
}  // namespace

bool lacks_alpha(std::span<const std::uint8_t> colour) {
  // Starts at the first pixel's alpha byte and steps one pixel at a time. An empty buffer counts
  // as lacking alpha.
  for (std::size_t at = kAlpha; at < colour.size(); at += kBytesPerPixel) {
    if (colour[at] != 0) {
      return false;
    }
  }
  return true;
}

Image icon_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> colour,
                 std::span<const std::uint8_t> mask) {
  if (lacks_alpha(colour)) {
    const std::size_t pixels = std::min(colour.size(), mask.size()) / kBytesPerPixel;
    for (std::size_t p = 0; p < pixels; ++p) {
      // For example, a mask pixel starting with 00 makes its colour pixel's alpha FF, and one
      // starting with FF makes it 00.
      colour[p * kBytesPerPixel + kAlpha] = mask[p * kBytesPerPixel] == 0 ? kOpaque : kTransparent;
    }
  }
  // The bound at + kAlpha < size leaves a trailing partial pixel untouched.
  for (std::size_t at = 0; at + kAlpha < colour.size(); at += kBytesPerPixel) {
    std::swap(colour[at + kBlue], colour[at + kRed]);
  }
  return Image{.width = width, .height = height, .rgba = std::move(colour)};
}

}  // namespace platform::windows::icon
