// A URL parser following the WHATWG URL Standard (https://url.spec.whatwg.org/).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::url {

namespace detail {
class BasicParser;
}

// Why a parse failed; the Standard's validation errors that are failures.
struct ParseError {
  std::string message;
};

// A parsed URL record. Components are kept as the Standard's URL record holds them; the getters
// give the API forms (href, protocol with ":", search with "?", ...).
class Url {
 public:
  // The basic URL parser with an optional base URL.
  [[nodiscard]] static std::expected<Url, ParseError> parse(std::string_view input,
                                                            const Url* base = nullptr);
  // Parses `base` first, then `input` against it.
  [[nodiscard]] static std::expected<Url, ParseError> parse(std::string_view input,
                                                            std::string_view base);

  // The URL API getters.
  [[nodiscard]] std::string href() const;
  [[nodiscard]] std::string origin() const;  // serialised origin, "null" when opaque
  [[nodiscard]] std::string protocol() const;
  [[nodiscard]] std::string username() const;
  [[nodiscard]] std::string password() const;
  [[nodiscard]] std::string host() const;
  [[nodiscard]] std::string hostname() const;
  [[nodiscard]] std::string port() const;
  [[nodiscard]] std::string pathname() const;
  [[nodiscard]] std::string search() const;
  [[nodiscard]] std::string hash() const;

  // The record's own values.
  [[nodiscard]] const std::string& scheme() const;  // without ":"
  [[nodiscard]] std::optional<std::uint16_t> port_number() const;  // none when default/absent
  [[nodiscard]] bool has_host() const;            // host is non-null (may be empty)
  [[nodiscard]] bool is_special() const;
  [[nodiscard]] bool has_credentials() const;     // username or password non-empty
  [[nodiscard]] bool has_opaque_path() const;
  // None when absent; an empty query or fragment ("x?", "x#") is present and empty.
  [[nodiscard]] const std::optional<std::string>& query() const { return query_; }
  [[nodiscard]] const std::optional<std::string>& fragment() const { return fragment_; }

  // The URL API setters; like the Standard, they leave the URL unchanged on bad input.
  void set_href(std::string_view value);  // unchanged when `value` fails to parse
  void set_protocol(std::string_view value);
  void set_username(std::string_view value);
  void set_password(std::string_view value);
  void set_host(std::string_view value);
  void set_hostname(std::string_view value);
  void set_port(std::string_view value);
  void set_pathname(std::string_view value);
  void set_search(std::string_view value);
  void set_hash(std::string_view value);

  friend bool operator==(const Url&, const Url&) = default;

 private:
  friend class detail::BasicParser;

  // The URL serializer with "exclude fragment" set.
  [[nodiscard]] std::string serialize_without_fragment() const;
  [[nodiscard]] bool cannot_have_credentials_or_port() const;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;  // serialised host; "" is the empty host
  std::optional<std::uint16_t> port_;
  // An opaque path, or the path's segments each preceded by "/" (so "" is the empty list).
  std::string path_;
  bool opaque_path_ = false;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// domain to ASCII with ICU's UTS #46 as the Standard's host parser calls it.
[[nodiscard]] std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain,
                                                                     bool be_strict = false);

// The application/x-www-form-urlencoded parser: name/value pairs in order.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(
    std::string_view input);

// The application/x-www-form-urlencoded serializer.
[[nodiscard]] std::string serialize_form_urlencoded(
    const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace platform::url
