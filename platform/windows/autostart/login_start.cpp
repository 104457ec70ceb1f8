/*
 * Implements login start on Windows with a registry Run value and its StartupApproved record.
 * registry_scopes bundles four per-scope operations for one entry: write, remove, test for a Run
 * value and test approval. The shared scope rules in platform::autostart decide which hives to run
 * them against, and enable, disable and is_enabled only hand those operations over. Registry steps
 * return the raw LSTATUS, so that a missing key or value can count as absence and access denied
 * can be marked as a refusal; every other status is turned into text.
 */
#include "platform/windows/autostart/login_start.h"

#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <utility>

#include "platform/autostart/scope_rules.h"
#include "platform/windows/autostart/approval.h"
#include "platform/windows/win32/owned.h"
#include "platform/windows/win32/text.h"

namespace platform::windows::autostart {

namespace {

using platform::autostart::Scope;
using platform::autostart::ScopeFailure;
using platform::autostart::ScopeOperations;
using platform::autostart::ScopeResult;

// Registry steps fail with the system's status, so that access denied can be told apart.
template <class T>
using Status = std::expected<T, LSTATUS>;

// A registry value's type and raw bytes; data holds exactly the size the registry reported.
struct RegistryValue {
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> data;
};

// The factor by which the path buffer grows each time GetModuleFileNameW fills it.
constexpr DWORD kPathGrowth = 2;
// UTF-16 surrogate ranges: high units are D800 to DBFF, just below kLowSurrogateFirst, and low
// units are DC00 to DFFF.
constexpr char16_t kHighSurrogateFirst = 0xD800;
constexpr char16_t kLowSurrogateFirst = 0xDC00;
constexpr char16_t kSurrogateLast = 0xDFFF;
// The first buffer holds MAX_PATH wide characters; longer paths grow it by kPathGrowth.
constexpr DWORD kFirstPathLength = MAX_PATH;

// The handle is wrapped only on success, because on failure there is none to own.
Status<OwnedKey> open_key(HKEY hive, const wchar_t* path, REGSAM access) {
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExW(hive, path, 0, access, &key);
  if (status != ERROR_SUCCESS) {
    return std::unexpected(status);
  }
  return OwnedKey(key);
}

// Opens the key or creates it when missing; REG_OPTION_NON_VOLATILE keeps it across restarts.
Status<OwnedKey> create_key(HKEY hive, const wchar_t* path, REGSAM access) {
  HKEY key = nullptr;
  const LSTATUS status = RegCreateKeyExW(hive, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                         nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) {
    return std::unexpected(status);
  }
  return OwnedKey(key);
}

// Type and size first, then the data; again when the value grew in between.
Status<RegistryValue> read_value(HKEY key, const std::wstring& name) {
  // The first query asks only for type and size. ERROR_MORE_DATA on the second query means the
  // value grew in between, so the loop asks again. The final resize trims to the size actually
  // written, in case the value shrank.
  RegistryValue value;
  for (;;) {
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size);
    if (status != ERROR_SUCCESS) {
      return std::unexpected(status);
    }
    value.data.resize(size);
    status = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.data.data(), &size);
    if (status == ERROR_MORE_DATA) {
      continue;
    }
    if (status != ERROR_SUCCESS) {
      return std::unexpected(status);
    }
    value.data.resize(size);
    return value;
  }
}

// The size is narrowed to DWORD, which the callers' values stay far below.
Status<void> write_value(HKEY key, const std::wstring& name, DWORD type, const void* data,
                         std::size_t size) {
  const LSTATUS status = RegSetValueExW(key, name.c_str(), 0, type,
                                        static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  if (status != ERROR_SUCCESS) {
    return std::unexpected(status);
  }
  return {};
}

// A missing key and a missing value both report ERROR_FILE_NOT_FOUND, so one test covers both.
bool is_missing(LSTATUS status) { return status == ERROR_FILE_NOT_FOUND; }

std::string failure_text(LSTATUS status) { return win32_error_text(static_cast<DWORD>(status)); }

// A high unit must be followed by a low unit and is then consumed as a pair; a low unit on its
// own, or a high unit at the end, is unpaired. For example, D83D DE00 passes, while D800 0041 and
// a lone DC00 fail.
bool has_unpaired_surrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= kHighSurrogateFirst && unit < kLowSurrogateFirst) {
      if (i + 1 == text.size() || text[i + 1] < kLowSurrogateFirst ||
          text[i + 1] > kSurrogateLast) {
        return true;
      }
      ++i;
    } else if (unit >= kLowSurrogateFirst && unit <= kSurrogateLast) {
      return true;
    }
  }
  return false;
}

// The value `name` under `path`; none when the key or the value is missing.
Result<std::optional<RegistryValue>> read_entry_value(HKEY hive, const wchar_t* path,
                                                      const std::wstring& name) {
  const auto key = open_key(hive, path, KEY_READ);
  if (!key) {
    // A default-constructed Result holds an empty optional, so a missing key reads as "no value"
    // instead of an error.
    return is_missing(key.error()) ? Result<std::optional<RegistryValue>>()
                                   : std::unexpected(failure_text(key.error()));
  }
  auto value = read_value(key->get(), name);
  if (!value) {
    return is_missing(value.error()) ? Result<std::optional<RegistryValue>>()
                                     : std::unexpected(failure_text(value.error()));
  }
  return std::move(*value);
}

// The Run value, where one is: present when it reads as text.
Result<bool> run_value_present(HKEY hive, const std::wstring& name) {
  // Presence needs more than the value existing: it must be REG_SZ or REG_EXPAND_SZ, hold whole
  // UTF-16 units and contain no unpaired surrogate. Anything else is an error, not absence.
  const auto value = read_entry_value(hive, kRunKey, name);
  if (!value) {
    return std::unexpected(value.error());
  }
  if (!*value) {
    return false;
  }
  const RegistryValue& run = **value;
  if (run.type != REG_SZ && run.type != REG_EXPAND_SZ) {
    return std::unexpected("The login start value is not text");
  }
  if (run.data.size() % sizeof(char16_t) != 0) {
    return std::unexpected("The login start value is not valid UTF-16");
  }
  // The bytes are copied unit by unit into char16_t. Trailing NULs are the stored terminator, or
  // padding, and are dropped before the check.
  std::u16string text(run.data.size() / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), run.data.data(), run.data.size());
  while (!text.empty() && text.back() == u'\0') {
    text.pop_back();
  }
  if (has_unpaired_surrogate(text)) {
    return std::unexpected("The login start value is not valid UTF-16");
  }
  return true;
}

// The approval record, of any type; a missing key or value approves.
Result<bool> approved(HKEY hive, const std::wstring& name) {
  // A missing key or value approves. An existing record of any type approves unless
  // record_approves finds a non-zero byte among its last eight.
  const auto record = read_entry_value(hive, kApprovalKey, name);
  if (!record) {
    return std::unexpected(record.error());
  }
  return !*record || record_approves((*record)->data);
}

// The braces close the Run key before the approval key opens. The approval key is only opened,
// never created, so a hive without StartupApproved succeeds after writing the Run value alone. A
// failure after the Run value is written leaves that value in place.
Status<void> write_entry(HKEY hive, const LoginStartEntry& entry) {
  const std::wstring name = to_wide(entry.entry_name);
  {
    const auto run = create_key(hive, kRunKey, KEY_READ | KEY_WRITE);
    if (!run) {
      return std::unexpected(run.error());
    }
    const std::wstring command = run_command(entry);
    // The terminating NUL is part of the stored data.
    const auto written = write_value(run->get(), name, REG_SZ, command.c_str(),
                                     (command.size() + 1) * sizeof(wchar_t));
    if (!written) {
      return written;
    }
  }
  const auto approval = open_key(hive, kApprovalKey, KEY_WRITE);
  if (!approval) {
    return is_missing(approval.error()) ? Status<void>() : std::unexpected(approval.error());
  }
  return write_value(approval->get(), name, REG_BINARY, kApprovedRecord.data(),
                     kApprovedRecord.size());
}

// Absence of the key or the value counts as already removed, so disabling twice succeeds.
Status<void> delete_entry(HKEY hive, const std::wstring& name) {
  const auto run = open_key(hive, kRunKey, KEY_WRITE);
  if (!run) {
    return is_missing(run.error()) ? Status<void>() : std::unexpected(run.error());
  }
  const LSTATUS status = RegDeleteValueW(run->get(), name.c_str());
  if (status != ERROR_SUCCESS && !is_missing(status)) {
    return std::unexpected(status);
  }
  return {};
}

HKEY hive_of(Scope scope) {
  // Scope::machine maps to HKEY_LOCAL_MACHINE, and every other scope to HKEY_CURRENT_USER.
  return scope == Scope::machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

ScopeResult as_scope_result(const Status<void>& status) {
  // refused is set only for ERROR_ACCESS_DENIED, which the scope rules treat as the machine's
  // scope refusing.
  if (!status) {
    return std::unexpected(ScopeFailure{.text = failure_text(status.error()),
                                        .refused = status.error() == ERROR_ACCESS_DENIED});
  }
  return {};
}

// write_entry captures the entry by reference, so the returned operations must not outlive it; the
// other three copy the wide name. enable, disable and is_enabled use the operations only within
// their own call.
ScopeOperations registry_scopes(const LoginStartEntry& entry) {
  const std::wstring name = to_wide(entry.entry_name);
  return ScopeOperations{
      .write_entry = [&entry](Scope scope) {
        return as_scope_result(write_entry(hive_of(scope), entry));
      },
      .remove_entry = [name](Scope scope) {
        return as_scope_result(delete_entry(hive_of(scope), name));
      },
      .has_entry = [name](Scope scope) { return run_value_present(hive_of(scope), name); },
      .approves = [name](Scope scope) { return approved(hive_of(scope), name); },
  };
}

}  // namespace

// GetModuleFileNameW truncates and returns the buffer size when the path does not fit. Only a
// length below the size proves the whole path was read, so the buffer grows from 260 to 520 to
// 1040 until it fits. Zero is a failure.
Result<LoginStartEntry> entry_for_this_program(std::string entry_name,
                                               std::vector<std::string> launch_args) {
  std::wstring path(kFirstPathLength, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return std::unexpected(win32_error_text(GetLastError()));
    }
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * kPathGrowth);
  }
  return LoginStartEntry{
      .entry_name = std::move(entry_name),
      .program_path = to_utf8(path),
      .launch_args = std::move(launch_args),
  };
}

std::wstring run_command(const LoginStartEntry& entry) {
  std::wstring command = to_wide(entry.program_path);
  if (command.find_first_of(L" \t") != std::wstring::npos) {
    command = L"\"" + command + L"\"";
  }
  for (const std::string& arg : entry.launch_args) {
    command += L' ';
    command += to_wide(arg);
  }
  return command;
}

Result<void> enable(const LoginStartEntry& entry) {
  return platform::autostart::enable_in_scopes(registry_scopes(entry));
}

Result<void> disable(const LoginStartEntry& entry) {
  return platform::autostart::disable_in_scopes(registry_scopes(entry));
}

Result<bool> is_enabled(const LoginStartEntry& entry) {
  return platform::autostart::enabled_in_scopes(registry_scopes(entry));
}

}  // namespace platform::windows::autostart
