/*
 * Reads one URL pattern text into a scheme, host, port and pathname and tests URLs against them.
 * parse checks the text piece by piece: the scheme, then the pathname, then the authority split
 * into host and port, then the host with its escapes removed. It then sends the literal parts
 * through the URL parser as a probe URL, so the stored host and port take that parser's serialised
 * form. matches then needs only string compares, with "*" accepting any value, plus wildcard_match
 * for the pathname.
 */
#include "platform/acl/url_pattern.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/acl/label_pattern.h"

namespace platform::acl {

namespace {

constexpr std::string_view kWildcard = "*";
constexpr std::string_view kSchemeSeparator = "://";
// Characters of URL Pattern syntax (groups, regular expressions, modifiers, escapes) and of the
// parts this reader does not take (search, hash, credentials).
constexpr std::string_view kUnsupported = "(){}+\\?#@ ";
constexpr std::string_view kPatternSyntax = "+*?:{}()\\";
constexpr char kEscape = '\\';
// Characters that would turn a literal host into another part of the URL once unescaped.
constexpr std::string_view kNotInHost = "/?#@\\";
constexpr unsigned kMaxPort = 65535;

std::unexpected<std::string> refuse(std::string_view text, std::string_view why) {
  return std::unexpected("unsupported URL pattern \"" + std::string(text) + "\": " + std::string(why));
}

// The scheme must start with a letter, then hold only letters, digits, "-" or "."; an empty text
// fails, and so does one with "+", such as "svn+ssh".
bool is_scheme(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s.front()))) return false;
  return std::ranges::all_of(s, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
  });
}

// Each byte goes through unsigned char, so bytes above 127 never reach tolower as negative values.
std::string lower(std::string_view s) {
  std::string out(s);
  std::ranges::transform(out, out.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return out;
}

// Splits "host[:port]", leaving the brackets of an IPv6 literal on the host.
std::optional<std::pair<std::string_view, std::optional<std::string_view>>> split_authority(
    std::string_view authority) {
  // A bracketed host ends just past "]": "[::1]:8080" gives host "[::1]" and port "8080". Any
  // other host runs to the first ":" or to the end.
  std::size_t host_end = 0;
  if (authority.starts_with('[')) {
    host_end = authority.find(']');
    if (host_end == std::string_view::npos) return std::nullopt;
    ++host_end;
  } else {
    host_end = std::min(authority.find(':'), authority.size());
  }
  const std::string_view host = authority.substr(0, host_end);
  const std::string_view rest = authority.substr(host_end);
  if (rest.empty()) return std::pair{host, std::optional<std::string_view>{}};
  // Only a bracketed host can be followed by something other than ":", e.g. "[::1]x", which is
  // refused.
  if (rest.front() != ':') return std::nullopt;
  // "host:" yields an empty port, which parse_port later refuses.
  return std::pair{host, std::optional<std::string_view>{rest.substr(1)}};
}

// Only a full run of decimal digits up to 65535 is taken: "8080" gives 8080, while "80x" fails on
// the end check, "70000" on the range and "" on emptiness.
std::optional<unsigned> parse_port(std::string_view digits) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() || value > kMaxPort) {
    return std::nullopt;
  }
  return value;
}

// The host of a pattern: none for "*", else the literal with its escapes removed. Unescaped
// pattern syntax is refused.
std::expected<std::optional<std::string>, std::string_view> read_host(std::string_view host) {
  // An empty optional means any host.
  if (host == kWildcard) return std::nullopt;
  // An IPv6 literal's colons are its own, as in the Standard's constructor strings.
  const bool ipv6 = host.starts_with('[');
  std::string literal;
  // An escape is dropped and the character after it is kept as it is, so "a\*b" becomes "a*b",
  // while an unescaped "a*b" is refused.
  for (std::size_t i = 0; i < host.size(); ++i) {
    const bool syntax = kPatternSyntax.find(host[i]) != std::string_view::npos ||
                        kUnsupported.find(host[i]) != std::string_view::npos;
    if (host[i] == kEscape) {
      if (++i == host.size()) return std::unexpected("a host ends in an escape");
    } else if (syntax && !(ipv6 && host[i] == ':')) {
      return std::unexpected("a host is a literal or \"*\"");
    }
    literal.push_back(host[i]);
  }
  // Runs on the unescaped text, so an escaped "@", "?", "#" or "\" passes the loop but is still
  // refused here.
  if (literal.find_first_of(kNotInHost) != std::string::npos) {
    return std::unexpected("bad host");
  }
  return literal;
}

}  // namespace

// Puts a backslash before each character of the pattern syntax, e.g. "a*b:1" becomes "a\*b\:1";
// the result is one byte longer for each such character.
std::string escape_pattern_string(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (kPatternSyntax.find(c) != std::string_view::npos) escaped.push_back(kEscape);
    escaped.push_back(c);
  }
  return escaped;
}

std::expected<UrlPattern, std::string> UrlPattern::parse(std::string_view text) {
  // The scheme is everything before the first "://"; "*" stands for any scheme.
  const std::size_t scheme_end = text.find(kSchemeSeparator);
  if (scheme_end == std::string_view::npos) return refuse(text, "no scheme://");
  const std::string_view scheme = text.substr(0, scheme_end);
  if (scheme != kWildcard && !is_scheme(scheme)) return refuse(text, "bad scheme");

  const std::string_view after = text.substr(scheme_end + kSchemeSeparator.size());
  // The authority runs to the first "/" after "://". The pathname is the rest, slash included.
  const std::size_t path_start = std::min(after.find('/'), after.size());
  const std::string_view pathname = after.substr(path_start);
  if (pathname.find_first_of(kUnsupported) != std::string_view::npos) {
    return refuse(text, "groups, modifiers, search, hash and credentials are not read");
  }
  if (pathname.find(':') != std::string_view::npos) return refuse(text, "named groups are not read");
  const auto authority = split_authority(after.substr(0, path_start));
  if (!authority || authority->first.empty()) return refuse(text, "bad host");
  const auto [host, port] = *authority;
  if (port && port->find_first_of(kUnsupported) != std::string_view::npos) {
    return refuse(text, "bad port");
  }
  const auto host_literal = read_host(host);
  if (!host_literal) return refuse(text, host_literal.error());

  UrlPattern pattern;
  pattern.text_ = std::string(text);
  pattern.scheme_ = lower(scheme);
  pattern.pathname_ = (pathname.empty() || pathname == "/") ? std::string(kWildcard) : std::string(pathname);

  std::optional<unsigned> port_number;
  if (port && *port == kWildcard) {
    pattern.port_ = std::string(kWildcard);
  } else if (port) {
    port_number = parse_port(*port);
    if (!port_number) return refuse(text, "bad port");
  }

  // A "*" host is stored at once. The probe's "localhost" only lets the parse run, because the
  // hostname is copied from the probe only while it is still empty.
  if (!*host_literal) pattern.hostname_ = std::string(kWildcard);
  // The URL parser canonicalises the literal parts (host to ASCII, IPv4 forms, default port).
  const std::string probe_scheme = pattern.scheme_ == kWildcard ? "https" : pattern.scheme_;
  const std::string probe_host = host_literal->value_or("localhost");
  std::string probe = probe_scheme + std::string(kSchemeSeparator) + probe_host;
  if (port_number && pattern.scheme_ != kWildcard) probe += ":" + std::to_string(*port_number);
  probe += "/";
  const auto parsed = platform::url::Url::parse(probe);
  if (!parsed) return refuse(text, "bad host: " + parsed.error().message);
  if (pattern.hostname_.empty()) pattern.hostname_ = parsed->hostname();
  if (pattern.port_.empty()) {
    pattern.port_ = pattern.scheme_ == kWildcard
                        ? (port_number ? std::to_string(*port_number) : std::string())
                        : parsed->port();
  }
  return pattern;
}

// Every part must match. Literal parts compare exactly with the URL's serialised parts, so a
// stored port of "" matches only URLs whose port is empty. The URL's search and hash are never
// compared.
bool UrlPattern::matches(const platform::url::Url& url) const {
  return (scheme_ == kWildcard || scheme_ == url.scheme()) &&
         (hostname_ == kWildcard || hostname_ == url.hostname()) &&
         (port_ == kWildcard || port_ == url.port()) && wildcard_match(pathname_, url.pathname());
}

}  // namespace platform::acl
