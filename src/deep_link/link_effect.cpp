/*
 * Decides what a product deep link means without touching state. deep_link_effect tests the
 * scheme, then tries the server-link form, and only otherwise re-bases the link onto the active
 * workspace's origin.
 */
#include "src/deep_link/link_effect.h"

#include "platform/url/utf8.h"

namespace korvana {

bool is_product_link(const platform::url::Url& link) { return link.scheme() == kProductScheme; }

std::optional<std::string> server_link_prefill(const platform::url::Url& link) {
  // A link without a query is no server link even when its host is "open"; deep_link_effect then
  // treats it as a workspace link.
  if (!link.has_host() || link.hostname() != kServerLinkHost || !link.query()) {
    return std::nullopt;
  }
  for (const auto& [key, value] : platform::url::parse_form_urlencoded(*link.query())) {
    if (key == kServerKey) {
      return platform::url::cut_to_code_points(value, kPrefillLimit);
    }
  }
  return std::nullopt;
}

LinkEffect workspace_link_effect(const platform::url::Url& link,
                                 const std::optional<Workspace>& active) {
  if (!active) {
    return LinkWithoutWorkspace{};
  }
  auto start = platform::url::Url::parse(active->origin);
  if (!start) {
    return LinkIgnored{};
  }
  start->set_pathname(link.hostname() + link.pathname());
  // A leading "?" or "#" keeps an empty query or fragment present, as the setters read them.
  start->set_search(link.query() ? "?" + *link.query() : std::string());
  start->set_hash(link.fragment() ? "#" + *link.fragment() : std::string());
  return LinkStart{start->href()};
}

LinkEffect deep_link_effect(const platform::url::Url& link,
                            const std::optional<Workspace>& active) {
  if (!is_product_link(link)) {
    return LinkIgnored{};
  }
  if (auto prefill = server_link_prefill(link)) {
    return LinkPrefill{std::move(*prefill)};
  }
  return workspace_link_effect(link, active);
}

LinkEffect deep_link_effect(std::string_view link_text, const std::optional<Workspace>& active) {
  const auto link = platform::url::Url::parse(link_text);
  if (!link) {
    return LinkIgnored{};
  }
  return deep_link_effect(*link, active);
}

}  // namespace korvana
