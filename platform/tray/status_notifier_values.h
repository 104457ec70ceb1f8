// Values of a StatusNotifierItem and its com.canonical.dbusmenu menu, as pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/image.h"

namespace platform::tray {

// The pixels of an IconPixmap entry: ARGB32 in network byte order (alpha, red, green, blue
// bytes for each pixel), rows from the top.
[[nodiscard]] std::vector<std::uint8_t> argb32_network_order(const Image& image);

// A dbusmenu label shows its text as given: an underscore marks a mnemonic there, so each
// one is doubled.
[[nodiscard]] std::string dbusmenu_label(std::string_view text);

}  // namespace platform::tray
