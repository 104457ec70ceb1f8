/*
 * Holds the six special schemes and their default ports in one table, which both exported
 * functions search by a linear, case-sensitive exact match.
 */
#include "platform/url/scheme.h"

#include <array>

namespace platform::url::detail {
namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};

constexpr std::uint16_t kFtpPort = 21;
constexpr std::uint16_t kHttpPort = 80;
constexpr std::uint16_t kHttpsPort = 443;

// "ws" and "wss" share the ports of "http" and "https". "file" has none, so default_port gives
// none for it just as for an unknown scheme.
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", kFtpPort},
    {"file", std::nullopt},
    {"http", kHttpPort},
    {"https", kHttpsPort},
    {"ws", kHttpPort},
    {"wss", kHttpsPort},
}};

const SpecialScheme* find(std::string_view scheme) noexcept {
  for (const SpecialScheme& special : kSpecialSchemes) {
    if (special.name == scheme) {
      return &special;
    }
  }
  return nullptr;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) noexcept { return find(scheme) != nullptr; }

std::optional<std::uint16_t> default_port(std::string_view scheme) noexcept {
  const SpecialScheme* special = find(scheme);
  return special != nullptr ? special->port : std::nullopt;
}

}  // namespace platform::url::detail
