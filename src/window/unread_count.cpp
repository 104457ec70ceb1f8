#include "src/window/unread_count.h"

#include <algorithm>
#include <charconv>

#include "src/app/lifecycle.h"

namespace korvana {

std::uint32_t parse_unread_count(std::string_view title) {
  if (!title.starts_with('(')) {
    return 0;
  }
  std::string_view digits = title.substr(1);
  digits = digits.substr(0, digits.find_first_of(")+"));
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  std::uint32_t count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return 0;  // out of range
  }
  return count;
}

std::string unread_tooltip(std::uint32_t count) {
  if (count == 0) {
    return std::string(kProductName);
  }
  return std::string(kProductName) + " (" + std::to_string(count) + " unread)";
}

}  // namespace korvana
