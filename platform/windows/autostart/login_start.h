// Login start on Windows: a Run value under the machine's hive, or the user's when the machine's
// refuses access, with its StartupApproved record.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/app/result.h"
#include "platform/autostart/login_entry.h"

namespace platform::windows::autostart {

inline constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kApprovalKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The entry's name is the value name under both keys.
using platform::autostart::LoginStartEntry;

// The entry for the running executable; an error when its path cannot be read.
[[nodiscard]] Result<LoginStartEntry> entry_for_this_program(std::string entry_name,
                                                             std::vector<std::string> launch_args);

// The Run value's text: the program path, in quotation marks when it holds a space or tab (a
// path such as C:\Program Files\... would otherwise start C:\Program.exe where one exists), then
// each argument after one space.
[[nodiscard]] std::wstring run_command(const LoginStartEntry& entry);

// The hives follow the scope rules shared with every form of login start: HKEY_LOCAL_MACHINE is
// the machine's scope, HKEY_CURRENT_USER the user's, and access denied is the machine refusing.

// Writes the Run value (REG_SZ, its terminating NUL counted) and, where the StartupApproved key
// exists, the approved record.
[[nodiscard]] Result<void> enable(const LoginStartEntry& entry);

// Deletes the Run value from both hives. A missing key or value is no failure; approval records
// stay.
[[nodiscard]] Result<void> disable(const LoginStartEntry& entry);

// True when a Run value of text type is in either hive and neither hive's approval record
// withholds (see record_approves). The value's text is not compared with the entry.
[[nodiscard]] Result<bool> is_enabled(const LoginStartEntry& entry);

}  // namespace platform::windows::autostart
