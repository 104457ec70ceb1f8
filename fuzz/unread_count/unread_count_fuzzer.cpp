// Any page title: the unread count must be the title's leading "(" number, read by a second,
// independent reading of the grammar (digit text compared as a decimal string against the
// 32-bit limit), and the tooltip must name that count.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/window/unread_count.h"

namespace {

constexpr std::string_view kLargest = "4294967295";

std::string expected_count_text(std::string_view title) {
  if (!title.starts_with('(')) {
    return "0";
  }
  std::string_view digits = title.substr(1);
  digits = digits.substr(0, digits.find_first_of(")+"));
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return "0";
  }
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) {
    return "0";
  }
  const bool in_range = digits.size() < kLargest.size() ||
                        (digits.size() == kLargest.size() && digits <= kLargest);
  return in_range ? std::string(digits) : "0";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view title(reinterpret_cast<const char*>(data), size);
  const std::uint32_t count = korvana::parse_unread_count(title);
  if (std::to_string(count) != expected_count_text(title)) {
    std::abort();
  }
  const std::string tooltip = korvana::unread_tooltip(count);
  const std::string expected_tooltip =
      count == 0 ? std::string("Korvana Workspace")
                 : "Korvana Workspace (" + std::to_string(count) + " unread)";
  if (tooltip != expected_tooltip) {
    std::abort();
  }
  return 0;
}
