// What the StatusNotifierItem puts on the bus: icon pixels and menu labels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/tray/status_notifier_values.h"

namespace {

// Each RGBA pixel is reordered to A, R, G, B bytes: 11 22 33 44 becomes 44 11 22 33. An image with
// no pixels gives an empty vector.
TEST(StatusNotifierValuesTest, IconPixelsBecomeArgbInNetworkByteOrder) {
  const platform::Image image{
      .width = 2,
      .height = 1,
      .rgba = {0x11, 0x22, 0x33, 0x44, 0xaa, 0xbb, 0xcc, 0xff},
  };
  EXPECT_EQ(platform::tray::argb32_network_order(image),
            (std::vector<std::uint8_t>{0x44, 0x11, 0x22, 0x33, 0xff, 0xaa, 0xbb, 0xcc}));
  EXPECT_TRUE(platform::tray::argb32_network_order(platform::Image{}).empty());
}

// Underscores are doubled so none is read as a mnemonic marker: "snake_case" becomes "snake__case"
// and "__" becomes four underscores. Other text, including non-ASCII, passes unchanged.
TEST(StatusNotifierValuesTest, MenuLabelsShowTheirTextWithoutMnemonics) {
  struct Case {
    std::string_view text;
    std::string_view label;
  };
  const Case cases[] = {
      {"Quit", "Quit"},
      {"Change workspace\u2026", "Change workspace\u2026"},
      {"snake_case", "snake__case"},
      {"__", "____"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::tray::dbusmenu_label(c.text), c.label) << c.text;
  }
}

}  // namespace
