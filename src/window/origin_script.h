// The notification shim made concrete for one workspace origin.
#pragma once

#include <string>
#include <string_view>

namespace korvana {

// `text` with every occurrence of `placeholder` replaced by `value`, scanning from the start
// without overlap. An empty placeholder replaces nothing.
[[nodiscard]] std::string replace_every(std::string_view text, std::string_view placeholder,
                                        std::string_view value);

// The notification shim with the origin placeholder replaced by `origin` as a JSON string.
[[nodiscard]] std::string shim_script_for(std::string_view origin);

}  // namespace korvana
