// The hardware-acceleration policy chosen from the engine's variable and the GL renderer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/acceleration_policy.h"

namespace {

using platform::gtk::Acceleration;
using platform::gtk::acceleration_for_devices;
using platform::gtk::acceleration_for_renderer;
using platform::gtk::acceleration_from_environment;

TEST(AccelerationPolicyTest, TheRendererDecides) {
  struct Case {
    const char* name;
    std::optional<std::string_view> renderer;
    Acceleration expected;
  };
  const Case cases[] = {
      {"llvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", Acceleration::never},
      {"softpipe", "softpipe", Acceleration::never},
      {"swrast by its driver name", "Gallium 0.4 on swrast", Acceleration::never},
      {"classic swrast", "Software Rasterizer", Acceleration::never},
      {"any letter case", "LLVMpipe (LLVM 16.0.6, 128 bits)", Acceleration::never},
      {"no GL at all", std::nullopt, Acceleration::never},
      {"an empty renderer", "", Acceleration::never},
      {"Intel through Mesa", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Acceleration::engine_default},
      {"AMD through Mesa", "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)",
       Acceleration::engine_default},
      {"NVIDIA's own driver", "NVIDIA GeForce RTX 3060/PCIe/SSE2", Acceleration::engine_default},
      {"a virtual GPU", "virgl (NVIDIA GeForce GTX 1080)", Acceleration::engine_default},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(acceleration_for_renderer(c.renderer), c.expected) << c.name;
  }
}

TEST(AccelerationPolicyTest, OnlySoftwareDevicesSettleItWithoutTheRenderer) {
  const std::string software = "EGL_MESA_device_software EGL_EXT_device_drm_render_node";
  const std::string render_node = "EGL_EXT_device_drm EGL_EXT_device_drm_render_node";
  const std::string nvidia = "EGL_NV_device_cuda EGL_EXT_device_drm";
  struct Case {
    const char* name;
    std::vector<std::string> devices;
    std::optional<Acceleration> expected;
  };
  const Case cases[] = {
      {"Mesa's software device alone", {software}, Acceleration::never},
      {"the software device first of its extensions", {"EGL_MESA_device_software"},
       Acceleration::never},
      {"a GPU beside the software device", {render_node, software}, std::nullopt},
      {"NVIDIA's device", {nvidia}, std::nullopt},
      {"no device listed", {}, std::nullopt},
      {"a device naming no extension", {""}, std::nullopt},
      {"a longer name is another extension", {"EGL_MESA_device_software_x"}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(acceleration_for_devices(c.devices), c.expected) << c.name;
  }
}

TEST(AccelerationPolicyTest, TheEnginesVariableOverridesWhenSet) {
  struct Case {
    const char* name;
    const char* value;
    std::optional<Acceleration> expected;
  };
  const Case cases[] = {
      {"unset leaves it to the renderer", nullptr, std::nullopt},
      {"empty leaves it to the renderer", "", std::nullopt},
      {"1 turns compositing off", "1", Acceleration::never},
      {"any other value turns it off, as the engine reads it", "yes", Acceleration::never},
      {"0 keeps the engine's default even on a software rasteriser", "0",
       Acceleration::engine_default},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(acceleration_from_environment(c.value), c.expected) << c.name;
  }
}

}  // namespace
