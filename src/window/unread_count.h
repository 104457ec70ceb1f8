// The unread count that a workspace page writes at the start of its title, as in "(3) Inbox".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvana {

// The count of `title`: after a leading "(", the text up to the first ")" or "+" (or the end)
// read as a whole unsigned 32-bit decimal number (ASCII digits only, leading zeros allowed).
// Anything else, the empty title included, is 0.
[[nodiscard]] std::uint32_t parse_unread_count(std::string_view title);

// The tray icon's tooltip for a count: the product name alone for 0, else
// "<product name> (<count> unread)".
[[nodiscard]] std::string unread_tooltip(std::uint32_t count);

}  // namespace korvana
