// Whether the web engine composites through GL, decided from the display's GL driver.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gtk {

enum class Acceleration {
  engine_default,  // the engine decides (it composites through GL)
  never,           // every page is painted on the CPU
};

// WEBKIT_DISABLE_COMPOSITING_MODE, which the engine reads as well: any value but "0" turns
// compositing off, "0" keeps the engine's default whatever the driver; unset (null) or empty
// leaves the choice to the GL renderer.
[[nodiscard]] std::optional<Acceleration> acceleration_from_environment(const char* value);

// Compositing on a software rasteriser (Mesa's llvmpipe, softpipe or swrast) costs more time,
// memory and CPU than painting on the CPU; so does having no GL at all (no renderer).
[[nodiscard]] Acceleration acceleration_for_renderer(std::optional<std::string_view> renderer);

// What EGL's device list tells before any GL driver is loaded, from each device's extensions: a
// list of Mesa's software devices alone ("EGL_MESA_device_software") leaves nothing but a software
// rasteriser to draw with; any other device needs the renderer to tell (none).
[[nodiscard]] std::optional<Acceleration> acceleration_for_devices(
    const std::vector<std::string>& device_extensions);

}  // namespace platform::gtk
