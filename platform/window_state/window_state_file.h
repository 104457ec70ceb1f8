// The text of ".window-state.json": how it is read and how it is written. Pure functions over
// bytes, so that every form of the store (and a fuzz target) shares them.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/window_state/window_record.h"

namespace platform::window_state {

// A larger file counts as unreadable: the real one is a few hundred bytes, and reading a huge
// one would hold up the start.
inline constexpr std::size_t kMaxWindowStateFileSize = std::size_t{1} << 20;

// Reads one JSON object (RFC 8259, UTF-8, no byte-order mark) mapping labels to records. A record
// is an object holding each of "width", "height", "x", "y", "prev_x", "prev_y", "maximized",
// "visible", "decorated", "fullscreen" exactly once (other members are skipped), or an array of
// exactly those ten values in that order. Sizes are unsigned 32-bit integers, positions signed
// 32-bit integers, the rest true or false. A label given twice keeps its last record, but every
// record must be valid. Anything else is refused, with the reason.
[[nodiscard]] std::expected<WindowTable, std::string> parse_window_state_text(
    std::string_view bytes);

// The whole file: one member per line, two spaces of indentation per level, the ten record
// members in the order above, no newline at the end; an empty table is "{}".
[[nodiscard]] std::string format_window_state_text(const WindowTable& table);

}  // namespace platform::window_state
