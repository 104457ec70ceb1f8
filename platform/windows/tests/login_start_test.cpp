// The Run and StartupApproved values in the prefix's real hives. Wine runs programs as an
// administrator, so the machine's hive takes writes; a standard user's refusal is made with a
// read-only DACL on the machine's Run key.
#include "platform/windows/autostart/login_start.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/autostart/approval.h"
#include "platform/windows/win32/owned.h"
#include "platform/windows/win32/text.h"
#include "tests/settings/case_name.h"

namespace {

using korvana::PrintTo;
using namespace platform::windows;
using namespace platform::windows::autostart;

// The value name used under both Run keys and both approval keys; it equals entry_.entry_name.
const wchar_t* const kName = L"Korvana Workspace";

struct Value {
  DWORD type;
  std::vector<std::uint8_t> data;
  friend bool operator==(const Value&, const Value&) = default;
};

// Returns kName's type and bytes under path in hive, or nullopt when the key or the value is
// missing; the first query asks only for the size, the second fills a buffer of that size.
std::optional<Value> read(HKEY hive, const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const OwnedKey owned(key);
  Value value{};
  DWORD size = 0;
  if (RegQueryValueExW(key, kName, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.data.resize(size);
  RegQueryValueExW(key, kName, nullptr, &value.type, value.data.data(), &size);
  return value;
}

// Creates the key when it is missing. ASSERT_EQ in a void helper returns only from the helper, so
// the calling test keeps running after a failure here.
void write(HKEY hive, const wchar_t* path, DWORD type, std::vector<std::uint8_t> data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(hive, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const OwnedKey owned(key);
  ASSERT_EQ(RegSetValueExW(key, kName, 0, type, data.data(), static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
}

// The text and its terminating NUL as stored for REG_SZ; for L"ab" with two-byte wchar_t that is 6
// bytes.
std::vector<std::uint8_t> utf16_bytes(const std::wstring& text) {
  std::vector<std::uint8_t> bytes((text.size() + 1) * sizeof(wchar_t));
  std::memcpy(bytes.data(), text.c_str(), bytes.size());
  return bytes;
}

// An empty approval key. The tests show enable writes an approval record only into a hive where
// this key already exists.
void create_approval_key(HKEY hive) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(hive, kApprovalKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

bool approval_key_exists(HKEY hive) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(hive, kApprovalKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// While it lives, the machine's Run key admits reading only, as for a standard user.
class MachineRunKeyReadOnly {
 public:
  // Saves the key's current DACL with the usual size query followed by the read, then sets a
  // protected DACL; the handle is opened with WRITE_DAC so the destructor can put the saved DACL
  // back through it.
  MachineRunKeyReadOnly() {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, nullptr, 0,
                              READ_CONTROL | WRITE_DAC, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    key_.reset(key);
    DWORD size = 0;
    RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    saved_.resize(size);
    EXPECT_EQ(RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, saved_.data(), &size),
              ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR read_only = nullptr;
    // Everyone may read the key and change its DACL back; nobody may write it.
    EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;KR;;;WD)(A;;WD;;;WD)", SDDL_REVISION_1, &read_only, nullptr));
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, read_only), ERROR_SUCCESS);
    LocalFree(read_only);
  }
  ~MachineRunKeyReadOnly() {
    RegSetKeySecurity(key_.get(), DACL_SECURITY_INFORMATION, saved_.data());
  }
  MachineRunKeyReadOnly(const MachineRunKeyReadOnly&) = delete;
  MachineRunKeyReadOnly& operator=(const MachineRunKeyReadOnly&) = delete;

 private:
  OwnedKey key_;
  std::vector<std::uint8_t> saved_;
};

class LoginStart : public testing::Test {
 protected:
  void SetUp() override { clean(); }
  void TearDown() override { clean(); }

  // Runs before and after each test so every test starts with absent values. RegDeleteTreeW
  // empties the approval key and RegDeleteKeyW then removes the key itself, so a test that needs
  // the key must create it. Failures are ignored because the values are often absent.
  static void clean() {
    for (const HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(hive, kRunKey, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, kName);
        RegCloseKey(key);
      }
      RegDeleteTreeW(hive, kApprovalKey);
      RegDeleteKeyW(hive, kApprovalKey);
    }
  }

  // The entry every LoginStart test uses. run_value_ is the command expected from it: the path is
  // quoted because it contains spaces, and the argument follows after one space.
  const LoginStartEntry entry_{
      .entry_name = "Korvana Workspace",
      .program_path = "C:\\Program Files\\Korvana Workspace\\korvana-workspace.exe",
      .launch_args = {"--minimized"},
  };
  const Value run_value_{
      REG_SZ,
      utf16_bytes(L"\"C:\\Program Files\\Korvana Workspace\\korvana-workspace.exe\" --minimized")};
  // The record enable is expected to write wherever it writes an approval.
  const Value approved_value_{REG_BINARY, {kApprovedRecord.begin(), kApprovedRecord.end()}};
};

// With approval keys in both hives and a writable machine Run key, enable writes only the machine
// hive and leaves the user hive untouched.
TEST_F(LoginStart, EnableWritesTheMachineHiveWhereItMay) {
  create_approval_key(HKEY_LOCAL_MACHINE);
  create_approval_key(HKEY_CURRENT_USER);
  ASSERT_TRUE(enable(entry_).has_value());
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, kRunKey), run_value_);
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, kApprovalKey), approved_value_);
  EXPECT_EQ(read(HKEY_CURRENT_USER, kRunKey), std::nullopt);
  EXPECT_EQ(read(HKEY_CURRENT_USER, kApprovalKey), std::nullopt);
  EXPECT_EQ(is_enabled(entry_), true);
}

// Without an approval key, enable writes the Run value, creates no approval key, and the entry
// counts as enabled.
TEST_F(LoginStart, EnableWritesNoApprovalWhereItsKeyIsMissing) {
  ASSERT_TRUE(enable(entry_).has_value());
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, kRunKey), run_value_);
  EXPECT_FALSE(approval_key_exists(HKEY_LOCAL_MACHINE));
  EXPECT_EQ(is_enabled(entry_), true);
}

// When the machine Run key refuses writes, enable falls back to the user hive, writes its approval
// record there, and still succeeds.
TEST_F(LoginStart, EnableGoesToTheUserHiveWhenTheMachineRefuses) {
  create_approval_key(HKEY_CURRENT_USER);
  const MachineRunKeyReadOnly refused;
  ASSERT_TRUE(enable(entry_).has_value());
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, kRunKey), std::nullopt);
  EXPECT_EQ(read(HKEY_CURRENT_USER, kRunKey), run_value_);
  EXPECT_EQ(read(HKEY_CURRENT_USER, kApprovalKey), approved_value_);
  EXPECT_EQ(is_enabled(entry_), true);
}

// disable deletes the Run value in both hives but keeps both approval records unchanged, after
// which is_enabled reads false.
TEST_F(LoginStart, DisableRemovesBothRunValuesAndKeepsApprovals) {
  write(HKEY_LOCAL_MACHINE, kRunKey, REG_SZ, run_value_.data);
  write(HKEY_CURRENT_USER, kRunKey, REG_SZ, run_value_.data);
  write(HKEY_LOCAL_MACHINE, kApprovalKey, REG_BINARY, approved_value_.data);
  write(HKEY_CURRENT_USER, kApprovalKey, REG_BINARY, approved_value_.data);
  ASSERT_TRUE(disable(entry_).has_value());
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, kRunKey), std::nullopt);
  EXPECT_EQ(read(HKEY_CURRENT_USER, kRunKey), std::nullopt);
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, kApprovalKey), approved_value_);
  EXPECT_EQ(read(HKEY_CURRENT_USER, kApprovalKey), approved_value_);
  EXPECT_EQ(is_enabled(entry_), false);
}

// disable on absent values is not an error.
TEST_F(LoginStart, DisableWithNothingToRemoveSucceeds) {
  EXPECT_TRUE(disable(entry_).has_value());
  EXPECT_EQ(is_enabled(entry_), false);
}

// A machine value that cannot be deleted does not fail disable, and the user value is still
// removed. The inner block restores the DACL before the values are read back, and is_enabled stays
// true because the machine value remains.
TEST_F(LoginStart, DisablePassesOverAMachineValueItCannotDelete) {
  write(HKEY_LOCAL_MACHINE, kRunKey, REG_SZ, run_value_.data);
  write(HKEY_CURRENT_USER, kRunKey, REG_SZ, run_value_.data);
  {
    const MachineRunKeyReadOnly refused;
    ASSERT_TRUE(disable(entry_).has_value());
  }
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, kRunKey), run_value_);
  EXPECT_EQ(read(HKEY_CURRENT_USER, kRunKey), std::nullopt);
  EXPECT_EQ(is_enabled(entry_), true);
}

// An approval record that withholds: 03, then a non-zero time stamp in the last 8 bytes.
const std::vector<std::uint8_t> kWithheld = {0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};

struct WithheldCase {
  const char* name;
  HKEY run_hive;
  HKEY withholding_hive;
  bool enabled_after_enable;  // enable writes the machine's hive
};

// Before enable, a withholding record in either hive makes is_enabled false, wherever the Run
// value is. enable rewrites only the machine's approval record, so the entry becomes enabled only
// when the machine hive was the one withholding; a user record that withholds keeps it disabled.
const WithheldCase kWithheldCases[] = {
    {"UserRunMachineWithholds", HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, true},
    {"UserRunUserWithholds", HKEY_CURRENT_USER, HKEY_CURRENT_USER, false},
    {"MachineRunUserWithholds", HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, false},
    {"MachineRunMachineWithholds", HKEY_LOCAL_MACHINE, HKEY_LOCAL_MACHINE, true},
};

class LoginStartWithheld : public LoginStart, public testing::WithParamInterface<WithheldCase> {};

TEST_P(LoginStartWithheld, NonZeroLastEightBytesWithholdUntilEnableRewritesThem) {
  const WithheldCase& c = GetParam();
  write(c.run_hive, kRunKey, REG_SZ, run_value_.data);
  write(c.withholding_hive, kApprovalKey, REG_BINARY, kWithheld);
  EXPECT_EQ(is_enabled(entry_), false);

  ASSERT_TRUE(enable(entry_).has_value());
  // A machine approval record exists after enable only when the case wrote one, since enable
  // writes no approval where the key is missing.
  EXPECT_EQ(read(HKEY_LOCAL_MACHINE, kApprovalKey),
            c.withholding_hive == HKEY_LOCAL_MACHINE ? std::optional(approved_value_)
                                                     : std::nullopt);
  EXPECT_EQ(is_enabled(entry_), c.enabled_after_enable);
}

INSTANTIATE_TEST_SUITE_P(Hives, LoginStartWithheld, testing::ValuesIn(kWithheldCases),
                         korvana::CaseName{});

TEST_F(LoginStart, ShortApprovalRecordApproves) {
  write(HKEY_CURRENT_USER, kRunKey, REG_SZ, run_value_.data);
  // Four bytes is shorter than eight, so this record approves.
  write(HKEY_CURRENT_USER, kApprovalKey, REG_BINARY, {0x03, 0x01, 0x01, 0x01});
  EXPECT_EQ(is_enabled(entry_), true);
}

// A REG_DWORD under kName is neither text nor absent, so is_enabled returns an error; disable
// still deletes it like any other value.
TEST_F(LoginStart, DwordUnderTheNameIsAnErrorThatDisableClears) {
  write(HKEY_CURRENT_USER, kRunKey, REG_DWORD, {1, 0, 0, 0});
  EXPECT_FALSE(is_enabled(entry_).has_value());
  ASSERT_TRUE(disable(entry_).has_value());
  EXPECT_EQ(read(HKEY_CURRENT_USER, kRunKey), std::nullopt);
  EXPECT_EQ(is_enabled(entry_), false);
}

struct TextCase {
  const char* name;
  DWORD type;
  std::vector<std::uint8_t> data;
  std::optional<bool> enabled;  // none: an error
};

// Any REG_SZ or REG_EXPAND_SZ counts as enabled, whatever program it names, even when empty or
// lacking a terminating NUL. Text with an unpaired surrogate, and non-text types, give an error.
const TextCase kTextCases[] = {
    {"AnotherProgramsPath", REG_SZ, utf16_bytes(L"C:\\Other\\other.exe"), true},
    {"ExpandableText", REG_EXPAND_SZ, utf16_bytes(L"%ProgramFiles%\\k.exe"), true},
    {"WithoutTerminatingNul", REG_SZ, {'k', 0}, true},
    {"EmptyText", REG_SZ, {}, true},
    {"UnpairedSurrogate", REG_SZ, {'k', 0, 0x00, 0xD8, 0, 0}, std::nullopt},
    {"BinaryValue", REG_BINARY, {1, 2}, std::nullopt},
};

class LoginStartText : public LoginStart, public testing::WithParamInterface<TextCase> {};

TEST_P(LoginStartText, AnyTextCountsAndOnlyText) {
  write(HKEY_CURRENT_USER, kRunKey, GetParam().type, GetParam().data);
  const auto enabled = is_enabled(entry_);
  if (GetParam().enabled) {
    EXPECT_EQ(enabled, *GetParam().enabled);
  } else {
    EXPECT_FALSE(enabled.has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Values, LoginStartText, testing::ValuesIn(kTextCases),
                         korvana::CaseName{});

struct CommandCase {
  const char* name;
  std::string path;
  std::vector<std::string> args;
  std::wstring command;
};

// A path with a space is wrapped in quotation marks and one without is written as is. The
// arguments follow, each after one space, and UTF-8 beyond ASCII comes out as the matching UTF-16.
const CommandCase kCommandCases[] = {
    {"PathWithSpacesQuoted", "C:\\Program Files\\K\\k.exe", {"--minimized"},
     L"\"C:\\Program Files\\K\\k.exe\" --minimized"},
    {"PathWithoutSpacesAsIs", "C:\\K\\k.exe", {"--minimized"}, L"C:\\K\\k.exe --minimized"},
    {"ArgumentsJoinedBySpaces", "C:\\K\\k.exe", {"a", "b"}, L"C:\\K\\k.exe a b"},
    {"BeyondAscii", "C:\\Users\\J\u00FCrgen\\k.exe", {}, L"C:\\Users\\J\u00FCrgen\\k.exe"},
};

class RunCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(RunCommand, IsThePathAndTheArguments) {
  const CommandCase& c = GetParam();
  EXPECT_EQ(run_command({.entry_name = "K", .program_path = c.path, .launch_args = c.args}),
            c.command);
}

INSTANTIATE_TEST_SUITE_P(Commands, RunCommand, testing::ValuesIn(kCommandCases),
                         korvana::CaseName{});

TEST(LoginStartEntry, NamesTheRunningExecutable) {
  std::wstring path(MAX_PATH * 4, L'\0');
  // Trimmed to the length GetModuleFileNameW returns, then compared as UTF-8 with the entry's
  // program_path.
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  const auto entry = entry_for_this_program("Korvana Workspace", {"--minimized"});
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->entry_name, "Korvana Workspace");
  EXPECT_EQ(entry->program_path, to_utf8(path));
  EXPECT_EQ(entry->launch_args, std::vector<std::string>{"--minimized"});
}

}  // namespace
