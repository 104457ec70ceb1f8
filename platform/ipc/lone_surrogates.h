// Lone UTF-16 surrogate escapes in a page's JSON text. A page's string may hold half of a
// surrogate pair (a preview cut in the middle of an emoji); JSON.stringify writes it as a "\u"
// escape, which a strict reader refuses, and with it the whole call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::ipc {

// `json` with every lone surrogate escape (a high half not followed by a low one, a low half
// without a high one before it) replaced by "\ufffd", as a browser makes U+FFFD of it when it
// turns such a string into UTF-8; well-formed pairs and every other byte stay. Only escapes
// inside strings are read. None when there is nothing to replace.
[[nodiscard]] std::optional<std::string> replace_lone_surrogate_escapes(std::string_view json);

}  // namespace platform::ipc
