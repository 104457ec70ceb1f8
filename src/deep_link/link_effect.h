// What a deep link of the product means, decided from the link and the active workspace alone:
// pure functions, so the handler, the tests and a fuzz target share them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/url/url.h"
#include "src/settings/types.h"

namespace korvana {

// The shell's own copy of the product scheme.
inline constexpr std::string_view kProductScheme = "korvana";
// A server link is "korvana://open?server=ADDRESS".
inline constexpr std::string_view kServerLinkHost = "open";
inline constexpr std::string_view kServerKey = "server";
// In Unicode scalar values.
inline constexpr std::size_t kPrefillLimit = 300;

// Not a link of the product, or the active origin does not parse: nothing changes.
struct LinkIgnored {
  friend bool operator==(const LinkIgnored&, const LinkIgnored&) = default;
};
// A server link: the address for the setup screen; the start URL is cleared.
struct LinkPrefill {
  std::string prefill;
  friend bool operator==(const LinkPrefill&, const LinkPrefill&) = default;
};
// A workspace link, re-based onto the active origin: the URL the launcher opens.
struct LinkStart {
  std::string start;
  friend bool operator==(const LinkStart&, const LinkStart&) = default;
};
// A workspace link while no workspace is active: taken, but nothing is recorded.
struct LinkWithoutWorkspace {
  friend bool operator==(const LinkWithoutWorkspace&, const LinkWithoutWorkspace&) = default;
};
using LinkEffect = std::variant<LinkIgnored, LinkPrefill, LinkStart, LinkWithoutWorkspace>;

// The parser has lowercased the scheme already.
[[nodiscard]] bool is_product_link(const platform::url::Url& link);

// For host "open" (case-sensitive) with a "server" pair in its form-encoded query: the first
// such value, decoded and cut to kPrefillLimit; none for every other link.
[[nodiscard]] std::optional<std::string> server_link_prefill(const platform::url::Url& link);

// The link's host and path become the path under the active origin (through the pathname
// setter); its query and fragment stay; user name, password and port are dropped.
[[nodiscard]] LinkEffect workspace_link_effect(const platform::url::Url& link,
                                               const std::optional<Workspace>& active);

// The whole decision for one link: not ours, server link, or workspace link.
[[nodiscard]] LinkEffect deep_link_effect(const platform::url::Url& link,
                                          const std::optional<Workspace>& active);
// The same for link text as it arrives from outside; text that is no URL is ignored.
[[nodiscard]] LinkEffect deep_link_effect(std::string_view link_text,
                                          const std::optional<Workspace>& active);

}  // namespace korvana
