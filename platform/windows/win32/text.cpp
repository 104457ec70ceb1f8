/*
 * Converts text between UTF-8 and UTF-16 and turns HRESULT and Win32 error codes into readable
 * messages. Invalid input is repaired before conversion, and the system's description is used when
 * one exists.
 */
#include "platform/windows/win32/text.h"

#include <cstdio>

#include "platform/single_instance/payload.h"
#include "platform/url/utf8.h"

namespace platform::windows {

std::wstring to_wide(std::string_view text) {
  const std::string valid = url::to_valid_utf8(text);
  // Returns early because `MultiByteToWideChar` treats a zero length as an error.
  if (valid.empty()) {
    return {};
  }
  const int length = static_cast<int>(valid.size());
  // The first call, with no output buffer, returns the number of UTF-16 units needed. Since the
  // length is explicit, no terminator is counted or written.
  std::wstring wide(static_cast<std::size_t>(
                        MultiByteToWideChar(CP_UTF8, 0, valid.data(), length, nullptr, 0)),
                    L'\0');
  MultiByteToWideChar(CP_UTF8, 0, valid.data(), length, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string to_utf8(std::wstring_view text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  // `wchar_t` is 16 bits here, so each unit copies over unchanged.
  const std::u16string units(text.begin(), text.end());
  return single_instance::utf16_to_utf8(units);
}

std::string error_text(HRESULT result) {
  char code[16];
  // For example, 0x80070005 prints as "0x80070005": ten characters plus the null fit in 16 bytes.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  wchar_t* description = nullptr;
  // `FORMAT_MESSAGE_ALLOCATE_BUFFER` makes the system allocate the text and store its address in
  // `description`, which is freed by `LocalFree` below.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&description), 0, nullptr);
  std::wstring_view text(description, description == nullptr ? 0 : length);
  // System descriptions end in a line break; trimming it keeps the message on one line.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' ||
                           text.back() == L' ')) {
    text.remove_suffix(1);
  }
  std::string message = "Windows API error: ";
  // With no description, only the code follows the prefix.
  message += text.empty() ? code : to_utf8(text) + " (" + code + ")";
  LocalFree(description);
  return message;
}

// `HRESULT_FROM_WIN32` maps, for example, error 5 to 0x80070005.
std::string win32_error_text(DWORD error) { return error_text(HRESULT_FROM_WIN32(error)); }

}  // namespace platform::windows
