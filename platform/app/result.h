// Errors as values across the platform API.
#pragma once

#include <expected>
#include <string>

namespace platform {

// A failure carries plain text; callers decide whether it is fatal, shown or dropped.
template <class T>
using Result = std::expected<T, std::string>;

}  // namespace platform
