// A strict JSON reader that also remembers which member names an object held more than once.
#pragma once

#include <expected>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korvana {

struct JsonDocument {
  nlohmann::json value;
  // JSON Pointers (RFC 6901) of every member whose name appeared more than once in its object;
  // the value kept for such a member is the last one given.
  std::set<std::string> repeated_members;

  [[nodiscard]] bool is_repeated(const nlohmann::json::json_pointer& member) const;
};

// Deeper nesting is refused so that a hostile file cannot exhaust memory one bracket at a time.
inline constexpr std::size_t kMaxJsonNestingDepth = 128;

// Reads exactly one JSON value (RFC 8259) from UTF-8 bytes: optional whitespace around it, no
// byte-order mark, no comments, no trailing commas, no text after it; strings must be valid UTF-8.
[[nodiscard]] std::expected<JsonDocument, std::string> parse_json_document(std::string_view bytes);

}  // namespace korvana
