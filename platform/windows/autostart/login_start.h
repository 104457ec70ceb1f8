// Login start on Windows: a Run value under the machine's hive, or the user's when the machine's
// refuses access, with its StartupApproved record.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/app/result.h"

namespace platform::windows::autostart {

inline constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kApprovalKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

struct LoginStartEntry {
  std::string entry_name;  // the value name under both keys
  std::string program_path;
  std::vector<std::string> launch_args;
};

// The entry for the running executable; an error when its path cannot be read.
[[nodiscard]] Result<LoginStartEntry> entry_for_this_program(std::string entry_name,
                                                             std::vector<std::string> launch_args);

// The Run value's text: the program path, in quotation marks when it holds a space or tab (a
// path such as C:\Program Files\... would otherwise start C:\Program.exe where one exists), then
// each argument after one space.
[[nodiscard]] std::wstring run_command(const LoginStartEntry& entry);

// Writes the Run value (REG_SZ, its terminating NUL counted) and, where the StartupApproved key
// exists, the approved record: under HKEY_LOCAL_MACHINE, or HKEY_CURRENT_USER when the machine's
// hive answers access denied.
[[nodiscard]] Result<void> enable(const LoginStartEntry& entry);

// Deletes the Run value from the machine's hive and, unless that failed with something other
// than access denied, from the user's. A missing key or value is no failure; approval records
// stay.
[[nodiscard]] Result<void> disable(const LoginStartEntry& entry);

// True when a Run value of text type is in either hive and neither hive's approval record
// withholds. The value's text is not compared with the entry.
[[nodiscard]] Result<bool> is_enabled(const LoginStartEntry& entry);

}  // namespace platform::windows::autostart
