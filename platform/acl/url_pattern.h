// Remote URL patterns: which page addresses a remote access entry admits.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace platform::acl {

// A URL pattern given as one text, read like the WHATWG URL Pattern Standard
// (https://urlpattern.spec.whatwg.org/) for the plain form this shell uses:
//   scheme "://" host [":" port] [pathname]
// The scheme, the host and the port are each a literal or "*"; in a literal host "\" escapes the
// next character, so a host may hold pattern syntax; the pathname is literal text in which "*"
// matches any run of characters. An absent or empty pathname, and "/", match any path;
// search and hash always match anything; a host without a port admits only the scheme's default
// port. Named groups, regular expressions, modifiers, search, hash and credentials are refused.
// The Standard's "escape a pattern string": a backslash before every character of pattern syntax,
// so that `text` matches only itself.
[[nodiscard]] std::string escape_pattern_string(std::string_view text);

class UrlPattern {
 public:
  [[nodiscard]] static std::expected<UrlPattern, std::string> parse(std::string_view text);

  [[nodiscard]] bool matches(const platform::url::Url& url) const;
  [[nodiscard]] const std::string& text() const { return text_; }

  friend bool operator==(const UrlPattern& a, const UrlPattern& b) { return a.text_ == b.text_; }

 private:
  UrlPattern() = default;

  std::string text_;
  std::string scheme_;    // lower case, or "*"
  std::string hostname_;  // as the URL parser serialises it, or "*"
  std::string port_;      // decimal, "" for the default port, or "*"
  std::string pathname_;  // "*" wildcards
};

}  // namespace platform::acl
