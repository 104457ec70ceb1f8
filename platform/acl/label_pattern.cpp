/*
 * Parses and matches glob patterns over labels. parse turns the text into literal, any-one,
 * any-run and set tokens, and matches runs them through the shared backtracking matcher.
 * wildcard_match runs the same matcher over raw pattern characters, where only "*" is special.
 * Equality compares only the source text.
 */
#include "platform/acl/label_pattern.h"

#include <cstddef>
#include <utility>

namespace platform::acl {

namespace {

// Backtracking match of a token sequence in which `is_run(token)` marks the "*" tokens and
// `one(token, c)` tests a single-character token. Linear in practice: only the last "*" is retried.
template <typename Tokens, typename IsRun, typename One>
bool match_tokens(const Tokens& tokens, std::string_view text, IsRun is_run, One one) {
  // t and s index tokens and text. star_token and star_text remember the last "*" and where its
  // run began, so a mismatch retries with that run one character longer.
  std::size_t t = 0;
  std::size_t s = 0;
  std::size_t star_token = std::string_view::npos;
  std::size_t star_text = 0;
  // Trace of "a*c" against "abc": 'a' matches; '*' is recorded with star_text 1; 'c' fails on 'b';
  // the retry sets s to 2 and t to 2; 'c' matches 'c'. All three tokens are used, so the result is
  // true.
  while (s < text.size()) {
    if (t < tokens.size() && is_run(tokens[t])) {
      star_token = t++;
      star_text = s;
    } else if (t < tokens.size() && one(tokens[t], static_cast<unsigned char>(text[s]))) {
      ++t;
      ++s;
    } else if (star_token != std::string_view::npos) {
      t = star_token + 1;
      s = ++star_text;
    } else {
      return false;
    }
  }
  while (t < tokens.size() && is_run(tokens[t])) ++t;
  return t == tokens.size();
}

}  // namespace

LabelPattern::LabelPattern(std::string text, std::vector<Token> tokens)
    : text_(std::move(text)), tokens_(std::move(tokens)) {}

std::expected<LabelPattern, std::string> LabelPattern::parse(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  const auto fail = [&](std::string_view why) {
    return std::unexpected("invalid label pattern \"" + std::string(text) + "\": " + std::string(why));
  };
  while (i < text.size()) {
    const char c = text[i];
    Token token;
    if (c == '*') {
      token.kind = Token::Kind::any_run;
      ++i;
    } else if (c == '?') {
      token.kind = Token::Kind::any_one;
      ++i;
    } else if (c == '\\') {
      if (i + 1 == text.size()) return fail("trailing escape");
      // Token's kind defaults to literal, so an escaped character, "*" included, becomes a plain
      // literal.
      token.literal = static_cast<unsigned char>(text[i + 1]);
      i += 2;
    } else if (c == '[') {
      token.kind = Token::Kind::set;
      ++i;
      // "!" negates only when it comes directly after "[".
      if (i < text.size() && text[i] == '!') {
        token.negated = true;
        ++i;
      }
      bool first = true;
      // A "]" that comes first in a set, after any "!", is a member. So "[]a]" matches "]" or "a".
      while (i < text.size() && (text[i] != ']' || first)) {
        first = false;
        unsigned char low = static_cast<unsigned char>(text[i]);
        // A backslash escapes the low end only. A range's high end is always taken as written.
        if (low == '\\' && i + 1 < text.size()) low = static_cast<unsigned char>(text[++i]);
        ++i;
        unsigned char high = low;
        // "-" makes a range only when a character other than "]" follows. So "[a-]" holds "a" and
        // "-".
        if (i + 1 < text.size() && text[i] == '-' && text[i + 1] != ']') {
          high = static_cast<unsigned char>(text[i + 1]);
          i += 2;
          // "[z-a]" fails here, while "[a-a]" is a one-character range.
          if (high < low) return fail("reversed range");
        }
        token.ranges.push_back({low, high});
      }
      // Text that ends inside a set, such as "[ab" or "[!", is rejected.
      if (i == text.size()) return fail("unclosed [");
      ++i;  // the closing ]
    } else {
      // Every other character, including a "]" outside a set, is a literal.
      token.literal = static_cast<unsigned char>(c);
      ++i;
    }
    tokens.push_back(std::move(token));
  }
  return LabelPattern(std::string(text), std::move(tokens));
}

bool LabelPattern::token_matches(const Token& token, unsigned char c) {
  switch (token.kind) {
    case Token::Kind::literal:
      return token.literal == c;
    case Token::Kind::any_one:
      return true;
    case Token::Kind::set: {
      bool in_set = false;
      // A character is in the set if any range covers it. Negation then inverts that result.
      for (const Range& range : token.ranges) in_set = in_set || (range.first <= c && c <= range.last);
      return in_set != token.negated;
    }
    // matches tests for any_run before this function is called, so this case only completes the
    // switch and gives false.
    case Token::Kind::any_run:
      break;
  }
  return false;
}

bool LabelPattern::matches(std::string_view label) const {
  return match_tokens(
      tokens_, label, [](const Token& token) { return token.kind == Token::Kind::any_run; },
      [](const Token& token, unsigned char c) { return token_matches(token, c); });
}

// "?", "[" and "\" are ordinary characters here, and "*" also crosses "/".
bool wildcard_match(std::string_view pattern, std::string_view text) {
  return match_tokens(
      pattern, text, [](char p) { return p == '*'; },
      [](char p, unsigned char c) { return static_cast<unsigned char>(p) == c; });
}

}  // namespace platform::acl
