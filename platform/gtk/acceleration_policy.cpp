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

bool contains_ignoring_case(std::string_view text, std::string_view word) {
  const auto found = std::ranges::search(text, word, [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return !found.empty();
}

}  // namespace

std::optional<Acceleration> acceleration_from_environment(const char* value) {
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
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

}  // namespace platform::gtk
