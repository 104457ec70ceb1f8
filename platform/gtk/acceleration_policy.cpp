/*
 * Pure rules that choose whether the web engine composites through GL. An environment value
 * overrides everything else. Next, a list of EGL devices that are all Mesa software devices forces
 * CPU painting. Otherwise a GL_RENDERER naming a software rasteriser anywhere in its text, in any
 * case, gives never, and so does having no renderer at all.
 */
#include "platform/gtk/acceleration_policy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace platform::gtk {

namespace {

// Mesa's software rasterisers, as they name themselves in GL_RENDERER ("llvmpipe (LLVM 15.0.6,
// 256 bits)", "softpipe", "Software Rasterizer" from the classic swrast driver).
constexpr std::array<std::string_view, 4> kSoftwareRenderers = {
    "llvmpipe", "softpipe", "swrast", "software rasterizer"};

// Each char goes through unsigned char because std::tolower on a negative char is undefined;
// "LLVMpipe" still matches "llvmpipe".
bool contains_ignoring_case(std::string_view text, std::string_view word) {
  const auto found = std::ranges::search(text, word, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return !found.empty();
}

constexpr std::string_view kSoftwareDevice = "EGL_MESA_device_software";

// Splits on single spaces and compares whole tokens, so "EGL_MESA_device_software_x" does not
// count as the software device.
bool names_extension(std::string_view extensions, std::string_view name) {
  while (!extensions.empty()) {
    const auto end = extensions.find(' ');
    if (extensions.substr(0, end) == name) {
      return true;
    }
    // On the last token find gives npos, so the whole rest is dropped and the loop ends.
    extensions.remove_prefix(end == std::string_view::npos ? extensions.size() : end + 1);
  }
  return false;
}

}  // namespace

std::optional<Acceleration> acceleration_from_environment(const char* value) {
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  // "0" keeps the engine's default; any other non-empty value, "1" or "false" alike, gives never.
  return std::string_view(value) == "0" ? Acceleration::engine_default : Acceleration::never;
}

Acceleration acceleration_for_renderer(std::optional<std::string_view> renderer) {
  if (!renderer || renderer->empty()) {
    return Acceleration::never;
  }
  const bool software = std::ranges::any_of(
      kSoftwareRenderers, [&](std::string_view name) { return contains_ignoring_case(*renderer, name); });
  return software ? Acceleration::never : Acceleration::engine_default;
}

std::optional<Acceleration> acceleration_for_devices(
    const std::vector<std::string>& device_extensions) {
  // An empty list gives no answer, since all_of over nothing would be true and would wrongly force
  // never.
  const bool software_only =
      !device_extensions.empty() &&
      std::ranges::all_of(device_extensions, [](const std::string& extensions) {
        return names_extension(extensions, kSoftwareDevice);
      });
  return software_only ? std::optional(Acceleration::never) : std::nullopt;
}

}  // namespace platform::gtk
