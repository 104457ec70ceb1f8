// Glob patterns over window and web-view labels.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace platform::acl {

// A glob matched against a whole label, case-sensitively, byte by byte: "*" matches any run of
// characters, "?" one character, "[...]" one character of a set ("[!...]" negates, "a-z" is a
// range) and "\" takes the next character literally.
class LabelPattern {
 public:
  [[nodiscard]] static std::expected<LabelPattern, std::string> parse(std::string_view text);

  [[nodiscard]] bool matches(std::string_view label) const;
  [[nodiscard]] const std::string& text() const { return text_; }

  friend bool operator==(const LabelPattern& a, const LabelPattern& b) { return a.text_ == b.text_; }

 private:
  struct Range {
    unsigned char first;
    unsigned char last;
  };
  struct Token {
    enum class Kind { literal, any_one, any_run, set };
    Kind kind = Kind::literal;
    unsigned char literal = 0;
    bool negated = false;
    std::vector<Range> ranges;
  };

  LabelPattern(std::string text, std::vector<Token> tokens);
  [[nodiscard]] static bool token_matches(const Token& token, unsigned char c);

  std::string text_;
  std::vector<Token> tokens_;
};

// Matches `text` against `pattern` in which only "*" is special (any run, "/" included).
[[nodiscard]] bool wildcard_match(std::string_view pattern, std::string_view text);

}  // namespace platform::acl
