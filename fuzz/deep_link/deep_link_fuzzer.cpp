// A link as a second start or the desktop hands it over: the first byte picks the active
// workspace, the rest is the command line's one argument. Beyond crashes, what the shell takes
// from it must stay inside its bounds: a prefilled address is valid UTF-8 of at most 300 code
// points, a workspace link opens only on the active origin and carries no credentials, and the
// intake takes only links of the product's scheme.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/invariant.h"
#include "platform/deep_link/link_intake.h"
#include "platform/url/url.h"
#include "platform/url/utf8.h"
#include "src/deep_link/link_effect.h"

namespace {

namespace url = platform::url;

std::optional<korvana::Workspace> active_workspace(std::uint8_t choice) {
  static const std::array<std::optional<korvana::Workspace>, 4> kWorkspaces = {
      std::nullopt,
      korvana::Workspace{"https://workspace.example", "auth.example", std::nullopt},
      korvana::Workspace{"http://127.0.0.1:8080", std::nullopt, std::nullopt},
      korvana::Workspace{"https://xn--wrkspace-q4a.example:8443", std::nullopt, "office.example"},
  };
  return kWorkspaces[choice % kWorkspaces.size()];
}

// Of valid UTF-8: every byte but a continuation byte starts a code point.
std::size_t code_points(std::string_view text) {
  return static_cast<std::size_t>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

void check_effect(const korvana::LinkEffect& effect, std::string_view text,
                  const std::optional<korvana::Workspace>& active) {
  const auto link = url::Url::parse(text);
  if (!link || !korvana::is_product_link(*link)) {
    fuzz::require(std::holds_alternative<korvana::LinkIgnored>(effect));
    return;
  }
  if (const auto* prefill = std::get_if<korvana::LinkPrefill>(&effect)) {
    fuzz::require(url::detail::is_valid_utf8(prefill->prefill));
    fuzz::require(code_points(prefill->prefill) <= korvana::kPrefillLimit);
  } else if (const auto* start = std::get_if<korvana::LinkStart>(&effect)) {
    fuzz::require(active.has_value());
    const auto opened = url::Url::parse(start->start);
    fuzz::require(opened.has_value());
    fuzz::require(opened->origin() == url::Url::parse(active->origin)->origin());
    fuzz::require(!opened->has_credentials());
    fuzz::require(opened->href() == start->start);
  } else if (std::holds_alternative<korvana::LinkWithoutWorkspace>(effect)) {
    fuzz::require(!active.has_value());
  }
}

void check_intake(std::string_view text) {
  static const std::vector<std::string> kSchemes = {std::string(korvana::kProductScheme)};
  const std::vector<std::string> args = {"/usr/bin/korvana-workspace", std::string(text)};
  const auto link = platform::deep_link::intake_link(kSchemes, args);
  if (!link) {
    return;
  }
  fuzz::require(korvana::is_product_link(*link));
  const auto payload = nlohmann::json::parse(platform::deep_link::new_url_payload(*link));
  fuzz::require(payload.is_array() && payload.size() == 1 && payload[0] == link->href());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const auto active = active_workspace(data[0]);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  check_effect(korvana::deep_link_effect(text, active), text, active);
  check_intake(text);
  return 0;
}
