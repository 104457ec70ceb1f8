#include "src/workspace/validate_workspace.h"

#include <algorithm>
#include <array>

#include "platform/url/url.h"
#include "src/workspace/white_space.h"

namespace korvana {
namespace {

// The longest name the DNS allows in text form (RFC 1035, without the final dot).
constexpr std::size_t kMaxHostBytes = 253;

constexpr std::string_view kHttps = "https";
constexpr std::string_view kHttp = "http";
// Hosts of the local machine as the URL parser serialises them.
constexpr std::array<std::string_view, 3> kLoopbackHosts = {"localhost", "127.0.0.1", "[::1]"};

[[nodiscard]] bool is_ascii_alphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

[[nodiscard]] bool is_host_character(char c) {
  return is_ascii_alphanumeric(c) || c == '-' || c == '.' || c == ':' || c == '[' || c == ']';
}

[[nodiscard]] bool is_allowed_scheme_and_host(const platform::url::Url& url) {
  if (url.scheme() == kHttps) {
    return true;
  }
  return url.scheme() == kHttp && std::ranges::find(kLoopbackHosts, url.hostname()) !=
                                      kLoopbackHosts.end();
}

}  // namespace

std::expected<std::optional<std::string>, std::string> validate_host(
    std::optional<std::string_view> host) {
  if (!host) {
    return std::nullopt;
  }
  const std::string_view trimmed = trim_unicode_white_space(*host);
  if (trimmed.empty()) {
    return std::nullopt;
  }
  if (trimmed.size() > kMaxHostBytes || !std::ranges::all_of(trimmed, is_host_character)) {
    return std::unexpected(std::string(kInvalidHostError));
  }
  return std::string(trimmed);
}

std::expected<Workspace, std::string> validate_workspace(
    std::string_view origin, std::optional<std::string_view> auth_host,
    std::optional<std::string_view> office_host) {
  const auto url = platform::url::Url::parse(trim_unicode_white_space(origin));
  if (!url || !url->has_host()) {
    return std::unexpected(std::string(kInvalidAddressError));
  }
  if (!is_allowed_scheme_and_host(*url)) {
    return std::unexpected(std::string(kHttpsRequiredError));
  }
  if (url->has_credentials()) {
    return std::unexpected(std::string(kInvalidAddressError));
  }
  auto checked_auth_host = validate_host(auth_host);
  if (!checked_auth_host) {
    return std::unexpected(std::move(checked_auth_host.error()));
  }
  auto checked_office_host = validate_host(office_host);
  if (!checked_office_host) {
    return std::unexpected(std::move(checked_office_host.error()));
  }
  return Workspace{url->origin(), std::move(*checked_auth_host), std::move(*checked_office_host)};
}

}  // namespace korvana
