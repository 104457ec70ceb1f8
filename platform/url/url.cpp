/*
 * Implements the Url record's public API on top of BasicParser. Parsing goes through
 * BasicParser::parse. Each setter either writes a field directly or reruns the parser on this
 * record from the state that owns that component, ignoring the result. The getters build the API
 * strings from the stored fields, and href adds the fragment to the serializer's output.
 */
#include "platform/url/url.h"

#include <string>

#include "platform/url/parser.h"
#include "platform/url/percent_encoding.h"
#include "platform/url/scheme.h"
#include "platform/url/utf8.h"

namespace platform::url {

using detail::BasicParser;
using detail::State;

namespace {

// Input that is not valid UTF-8 is first passed through to_valid_utf8, so only that function's
// output is encoded with the userinfo set.
std::string encode_userinfo(std::string_view value) {
  std::string out;
  if (detail::is_valid_utf8(value)) {
    detail::percent_encode_append(out, value, detail::encode_sets::kUserinfo);
  } else {
    detail::percent_encode_append(out, detail::to_valid_utf8(value),
                                  detail::encode_sets::kUserinfo);
  }
  return out;
}

}  // namespace

std::expected<Url, ParseError> Url::parse(std::string_view input, const Url* base) {
  return BasicParser::parse(input, base);
}

std::expected<Url, ParseError> Url::parse(std::string_view input, std::string_view base) {
  // The base is parsed on its own, with no base, and its failure is reported with a prefix instead
  // of parsing input.
  auto base_url = BasicParser::parse(base, nullptr);
  if (!base_url) {
    return std::unexpected(ParseError{"invalid base URL: " + base_url.error().message});
  }
  return BasicParser::parse(input, &*base_url);
}

// https://url.spec.whatwg.org/#concept-url-serializer
std::string Url::serialize_without_fragment() const {
  // Room for the components and their delimiters ("://", ":", "@", port digits, "?", "#").
  constexpr std::size_t kDelimiterRoom = 16;
  std::string out;
  out.reserve(scheme_.size() + username_.size() + password_.size() +
              (host_ ? host_->size() : 0) + path_.size() + (query_ ? query_->size() : 0) +
              (fragment_ ? fragment_->size() : 0) + kDelimiterRoom);
  out += scheme_;
  out += ':';
  // Only a URL with a host, even the empty host, is written with "//" and may carry credentials
  // and a port.
  if (host_) {
    out += "//";
    if (has_credentials()) {
      out += username_;
      // An empty password is left out together with its ":", giving "u@h" rather than "u:@h".
      if (!password_.empty()) {
        out += ':';
        out += password_;
      }
      out += '@';
    }
    out += *host_;
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
  } else if (!opaque_path_ && path_.starts_with("//")) {
    // Without this a first empty segment would read back as a host.
    out += "/.";
  }
  out += path_;
  if (query_) {
    out += '?';
    out += *query_;
  }
  return out;
}

std::string Url::href() const {
  std::string out = serialize_without_fragment();
  if (fragment_) {
    out += '#';
    out += *fragment_;
  }
  return out;
}

// https://url.spec.whatwg.org/#concept-url-origin
std::string Url::origin() const {
  if (scheme_ == "blob") {
    const auto inner = parse(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) {
      return inner->origin();
    }
    return "null";
  }
  // Listed by name rather than through is_special_scheme, which would also accept "file".
  if (scheme_ == "ftp" || scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" ||
      scheme_ == "wss") {
    std::string out = scheme_;
    out += "://";
    out += host_.value_or(std::string());
    if (port_) {
      out += ':';
      out += std::to_string(*port_);
    }
    return out;
  }
  return "null";
}

std::string Url::protocol() const { return scheme_ + ":"; }
std::string Url::username() const { return username_; }
std::string Url::password() const { return password_; }

std::string Url::host() const {
  if (!host_) {
    return {};
  }
  // The port is appended only when one is stored, e.g. "a.com:8080".
  if (!port_) {
    return *host_;
  }
  return *host_ + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_.value_or(std::string()); }
std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }
std::string Url::pathname() const { return path_; }

std::string Url::search() const {
  // An empty query gives "" just as an absent one does, so "x?" and "x" share a search value;
  // query() tells them apart.
  if (!query_ || query_->empty()) {
    return {};
  }
  return "?" + *query_;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) {
    return {};
  }
  return "#" + *fragment_;
}

const std::string& Url::scheme() const { return scheme_; }
std::optional<std::uint16_t> Url::port_number() const { return port_; }
bool Url::has_host() const { return host_.has_value(); }
bool Url::is_special() const { return detail::is_special_scheme(scheme_); }
bool Url::has_credentials() const { return !username_.empty() || !password_.empty(); }
bool Url::has_opaque_path() const { return opaque_path_; }

// Covers a null host, the empty host and "file"; set_username, set_password and set_port do
// nothing in these cases.
bool Url::cannot_have_credentials_or_port() const {
  return !host_ || host_->empty() || scheme_ == "file";
}

void Url::set_href(std::string_view value) {
  auto parsed = parse(value);
  // The whole record, fragment included, is replaced only after a successful parse with no base.
  if (parsed) {
    *this = std::move(*parsed);
  }
}

void Url::set_protocol(std::string_view value) {
  // The trailing ":" lets the scheme state find the end of the scheme as it would in a full URL.
  std::string input(value);
  input += ':';
  (void)BasicParser::parse_with_override(input, *this, State::kSchemeStart);
}

void Url::set_username(std::string_view value) {
  if (!cannot_have_credentials_or_port()) {
    username_ = encode_userinfo(value);
  }
}

void Url::set_password(std::string_view value) {
  if (!cannot_have_credentials_or_port()) {
    password_ = encode_userinfo(value);
  }
}

void Url::set_host(std::string_view value) {
  if (!opaque_path_) {
    (void)BasicParser::parse_with_override(value, *this, State::kHost);
  }
}

void Url::set_hostname(std::string_view value) {
  if (!opaque_path_) {
    (void)BasicParser::parse_with_override(value, *this, State::kHostname);
  }
}

void Url::set_port(std::string_view value) {
  if (cannot_have_credentials_or_port()) {
    return;
  }
  // An empty value clears the port instead of running the port state on nothing.
  if (value.empty()) {
    port_.reset();
    return;
  }
  (void)BasicParser::parse_with_override(value, *this, State::kPort);
}

void Url::set_pathname(std::string_view value) {
  if (opaque_path_) {
    return;
  }
  // Cleared first so the path start state appends segments to an empty list rather than to the old
  // path.
  path_.clear();
  (void)BasicParser::parse_with_override(value, *this, State::kPathStart);
}

void Url::set_search(std::string_view value) {
  if (value.empty()) {
    query_.reset();
    return;
  }
  // One leading "?" is dropped, and query_ is set to "" so the query state appends to an empty
  // query.
  if (value.front() == '?') {
    value.remove_prefix(1);
  }
  query_ = std::string();
  (void)BasicParser::parse_with_override(value, *this, State::kQuery);
}

void Url::set_hash(std::string_view value) {
  if (value.empty()) {
    fragment_.reset();
    return;
  }
  // Works like the search setter: one leading "#" is dropped, and fragment_ is set to "" before
  // the fragment state appends to it.
  if (value.front() == '#') {
    value.remove_prefix(1);
  }
  fragment_ = std::string();
  (void)BasicParser::parse_with_override(value, *this, State::kFragment);
}

}  // namespace platform::url
