/*
 * Detects the start-hidden switch by exact, case-sensitive comparison, so a form like
 * "--minimized=1" does not count.
 */
#include "src/setup/minimized_flag.h"

#include <algorithm>

namespace korvana {

bool has_minimized_flag(const std::vector<std::string>& arguments) {
  return std::ranges::any_of(arguments,
                             [](const std::string& argument) { return argument == kMinimizedFlag; });
}

}  // namespace korvana
