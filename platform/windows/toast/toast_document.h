// The toast as Windows reads it: an XML document in the toast schema with a title line and a
// body line. Showing it takes the WinRT toast notifier.
#pragma once

#include <string>
#include <string_view>

namespace platform::windows::toast {

// "ToastGeneric" from Windows 10 (major version 10) on, "ToastText04" on Windows 8 and 8.1.
[[nodiscard]] std::string_view binding_template(unsigned windows_major_version);

// The document for a title and a body already cut to their limits: each is escaped and written
// as is otherwise, an empty one as an empty text element. No launch argument, image, audio or
// actions, so the system's default sound plays.
[[nodiscard]] std::string toast_document(unsigned windows_major_version, std::string_view title,
                                         std::string_view body);

// The running system's major version as the kernel reports it (not the compatibility value an
// unmanifested program gets from GetVersionEx).
[[nodiscard]] unsigned windows_major_version();

}  // namespace platform::windows::toast
