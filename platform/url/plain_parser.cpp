// The plain road of the basic URL parser: what the states do to an absolute special URL of
// printable ASCII with nothing to rewrite, done by finding the delimiters and checking each
// component against the bytes that would change it. Anything else is left to the states.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/url/parser.h"
#include "platform/url/percent_encoding.h"
#include "platform/url/scheme.h"

namespace platform::url::detail {
namespace {

constexpr std::uint32_t kMaxPort = 65535;
constexpr std::uint32_t kDecimal = 10;
constexpr int kIpv4Parts = 4;
constexpr int kMaxIpv4PartDigits = 3;
constexpr std::uint32_t kMaxIpv4Part = 255;

// "file" has host and path rules of its own.
constexpr std::array<std::string_view, 5> kPlainSchemes = {"http", "https", "ws", "wss", "ftp"};

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// No spaces, controls or non-ASCII: nothing to trim, remove or repair.
bool is_printable_ascii(std::string_view input) noexcept {
  return std::ranges::all_of(input, [](char c) { return c > ' ' && c < '\x7f'; });
}

bool any_in(std::string_view text, const EncodeSet& set) noexcept {
  return std::ranges::any_of(text, [&](char c) { return set.contains(static_cast<unsigned char>(c)); });
}

// Letters, digits, "-", "_" and "." in non-empty labels: domain to ASCII only lower-cases these.
bool is_plain_domain(std::string_view host) noexcept {
  const bool plain_characters = std::ranges::all_of(host, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '-' ||
           c == '_' || c == '.';
  });
  return plain_characters && !host.empty() && host.front() != '.' && host.back() != '.' &&
         host.find("..") == std::string_view::npos;
}

// Four decimal parts of 0-255 without leading zeros: the IPv4 parser serialises it unchanged.
bool is_canonical_ipv4(std::string_view host) noexcept {
  int parts = 0;
  std::size_t start = 0;
  while (start <= host.size()) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    const std::string_view part = host.substr(start, dot - start);
    if (part.empty() || part.size() > kMaxIpv4PartDigits || !std::ranges::all_of(part, is_digit) ||
        (part.size() > 1 && part.front() == '0')) {
      return false;
    }
    std::uint32_t value = 0;
    for (const char c : part) {
      value = value * kDecimal + static_cast<std::uint32_t>(c - '0');
    }
    if (value > kMaxIpv4Part || ++parts > kIpv4Parts) {
      return false;
    }
    start = dot + 1;
  }
  return parts == kIpv4Parts;
}

// A domain whose last label starts with a digit may end in a number (IPv4 forms the states parse).
bool last_label_starts_with_digit(std::string_view host) noexcept {
  const std::size_t dot = host.rfind('.');
  return is_digit(host[dot == std::string_view::npos ? 0 : dot + 1]);
}

// A path the states keep as it is: no backslash, nothing to percent-encode, no dot segment in
// any spelling ("%2e" is left to the states wherever it stands).
bool is_plain_path(std::string_view path) noexcept {
  if (path.find('\\') != std::string_view::npos || any_in(path, encode_sets::kPath)) {
    return false;
  }
  for (std::size_t percent = path.find('%'); percent != std::string_view::npos;
       percent = path.find('%', percent + 1)) {
    if (path.substr(percent + 1, 1) == "2" &&
        (path.substr(percent + 2, 1) == "e" || path.substr(percent + 2, 1) == "E")) {
      return false;
    }
  }
  for (std::size_t start = 1; start <= path.size();) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, slash - start);
    if (segment == "." || segment == "..") {
      return false;
    }
    start = slash + 1;
  }
  return true;
}

}  // namespace

std::optional<Url> BasicParser::parse_plain(std::string_view input) {
  if (!is_printable_ascii(input)) {
    return std::nullopt;
  }
  const std::size_t colon = input.find(':');
  if (colon == std::string_view::npos || input.substr(colon, 3) != "://") {
    return std::nullopt;
  }
  const std::string_view scheme = input.substr(0, colon);
  if (std::ranges::find(kPlainSchemes, scheme) == kPlainSchemes.end()) {
    return std::nullopt;
  }
  std::string_view rest = input.substr(colon + 3);
  const std::size_t authority_end = std::min(rest.find_first_of("/?#\\"), rest.size());
  const std::string_view authority = rest.substr(0, authority_end);
  if (authority_end < rest.size() && rest[authority_end] == '\\') {
    return std::nullopt;
  }
  if (authority.find('@') != std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t port_colon = std::min(authority.find(':'), authority.size());
  const std::string_view host = authority.substr(0, port_colon);
  const std::string_view port = authority.substr(std::min(port_colon + 1, authority.size()));
  if (!is_plain_domain(host) ||
      (last_label_starts_with_digit(host) && !is_canonical_ipv4(host))) {
    return std::nullopt;
  }
  std::optional<std::uint16_t> port_number;
  if (!port.empty()) {
    std::uint32_t value = 0;
    for (const char c : port) {
      if (!is_digit(c)) {
        return std::nullopt;
      }
      value = value * kDecimal + static_cast<std::uint32_t>(c - '0');
      if (value > kMaxPort) {
        return std::nullopt;
      }
    }
    if (value != default_port(scheme)) {
      port_number = static_cast<std::uint16_t>(value);
    }
  }

  rest.remove_prefix(authority_end);
  const std::size_t path_end = std::min(rest.find_first_of("?#"), rest.size());
  const std::string_view path = rest.substr(0, path_end);
  if (!is_plain_path(path)) {
    return std::nullopt;
  }
  rest.remove_prefix(path_end);
  std::optional<std::string_view> query;
  if (!rest.empty() && rest.front() == '?') {
    const std::size_t query_end = std::min(rest.find('#'), rest.size());
    query = rest.substr(1, query_end - 1);
    if (any_in(*query, encode_sets::kSpecialQuery)) {
      return std::nullopt;
    }
    rest.remove_prefix(query_end);
  }
  std::optional<std::string_view> fragment;
  if (!rest.empty()) {
    fragment = rest.substr(1);
    if (any_in(*fragment, encode_sets::kFragment)) {
      return std::nullopt;
    }
  }

  Url url;
  url.scheme_ = scheme;
  std::string& lowered = url.host_.emplace(host);
  std::ranges::transform(lowered, lowered.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  url.port_ = port_number;
  url.path_ = path.empty() ? std::string_view("/") : path;
  if (query) {
    url.query_.emplace(*query);
  }
  if (fragment) {
    url.fragment_.emplace(*fragment);
  }
  return url;
}

}  // namespace platform::url::detail
