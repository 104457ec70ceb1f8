/*
 * Turns tray values into their D-Bus forms: RGBA pixels are reordered into ARGB bytes, and menu
 * labels have their underscores doubled.
 */
#include "platform/tray/status_notifier_values.h"

namespace platform::tray {

std::vector<std::uint8_t> argb32_network_order(const Image& image) {
  std::vector<std::uint8_t> argb;
  argb.reserve(image.rgba.size());
  // Any bytes after the last whole pixel are dropped.
  for (std::size_t i = 0; i + kBytesPerPixel <= image.rgba.size(); i += kBytesPerPixel) {
    argb.push_back(image.rgba[i + 3]);
    argb.push_back(image.rgba[i]);
    argb.push_back(image.rgba[i + 1]);
    argb.push_back(image.rgba[i + 2]);
  }
  return argb;
}

std::string dbusmenu_label(std::string_view text) {
  std::string label;
  label.reserve(text.size());
  for (const char c : text) {
    label += c;
    // Doubling the underscore turns "a_b" into "a__b".
    if (c == '_') {
      label += '_';
    }
  }
  return label;
}

}  // namespace platform::tray
