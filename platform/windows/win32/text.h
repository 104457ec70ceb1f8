// Texts between the program (UTF-8) and Windows (UTF-16), and the text of a system error.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform::windows {

// Invalid UTF-8 becomes U+FFFD.
[[nodiscard]] std::wstring to_wide(std::string_view text);
// Unpaired surrogates become U+FFFD.
[[nodiscard]] std::string to_utf8(std::wstring_view text);

// "Windows API error: " followed by the system's description of `result` and, in parentheses,
// the HRESULT as 0x and eight upper-case hexadecimal digits (the HRESULT alone without a
// description).
[[nodiscard]] std::string error_text(HRESULT result);
[[nodiscard]] std::string win32_error_text(DWORD error);

}  // namespace platform::windows
