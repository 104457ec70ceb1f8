// Two processes of this program hand over: the test process is the first copy and starts itself
// again as the second, which is told so by kSecondStartVariable.
#include "platform/windows/single_instance/instance_guard.h"

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/single_instance/payload.h"
#include "platform/windows/win32/owned.h"
#include "platform/windows/win32/text.h"
#include "tests/settings/case_name.h"

namespace {

using korvana::PrintTo;
using namespace platform::windows;
using namespace platform::windows::single_instance;
using namespace std::string_literals;

// Holds the identifier a child runs the guard with.
constexpr const wchar_t* kSecondStartVariable = L"KORVANA_TEST_SECOND_START";
// What a child that became the first copy itself ends with.
constexpr DWORD kBecameFirstExitCode = 3;
// A wait that only ends a hung test; the second start gives up well before.
constexpr DWORD kChildDeadline = 60'000;

// One callback invocation; the defaulted == lets whole sequences of calls be compared in order.
struct Received {
  std::vector<std::string> args;
  std::string cwd;
  friend bool operator==(const Received&, const Received&) = default;
};

// The child started from this path is this same test program, which main routes to
// run_as_second_start when kSecondStartVariable is set.
std::wstring program_path() {
  std::wstring path(MAX_PATH * 4, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

// Command-line quoting that CommandLineToArgvW reads back: no test argument holds a quotation
// mark or ends in a backslash.
std::wstring quoted(const std::wstring& arg) { return L"\"" + arg + L"\""; }

// The process id plus a counter keep each test's mutex, class and title names distinct from other
// tests and concurrent runs; e.g. process 4242's second call gives org.korvana.test4242x2.
std::string unique_identifier() {
  static std::atomic<int> counter{0};
  return "org.korvana.test" + std::to_string(GetCurrentProcessId()) + "x" +
         std::to_string(++counter);
}

// A working directory for the second start, with a space and a character beyond ASCII.
std::wstring second_start_directory() {
  std::wstring temp(MAX_PATH, L'\0');
  // GetTempPathW's result ends in a backslash, so the folder name is appended directly.
  // CreateDirectoryW's failure when the folder already exists is ignored.
  temp.resize(GetTempPathW(static_cast<DWORD>(temp.size()), temp.data()));
  const std::wstring dir = temp + L"korvana second \u00FC";
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

// Starts this program as a second start of `identifier` with `args` and dispatches this
// thread's messages (the hand-over arrives as one) until it has ended; its exit code.
DWORD run_second_start(const std::string& identifier, const std::vector<std::string>& args,
                       const std::wstring& cwd) {
  // Every argument is quoted, so empty arguments survive as "" and the child's split command line
  // matches args exactly.
  std::wstring command_line = quoted(program_path());
  for (const std::string& arg : args) {
    command_line += L" " + quoted(to_wide(arg));
  }
  // Set only around CreateProcessW: the child inherits this environment at creation, and clearing
  // it afterwards keeps later children and this process out of second-start mode.
  SetEnvironmentVariableW(kSecondStartVariable, to_wide(identifier).c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, cwd.c_str(), &startup, &process);
  SetEnvironmentVariableW(kSecondStartVariable, nullptr);
  if (!started) {
    ADD_FAILURE() << "cannot start the second copy: " << win32_error_text(GetLastError());
    return MAXDWORD;
  }
  const OwnedHandle process_handle(process.hProcess);
  const OwnedHandle thread_handle(process.hThread);
  const ULONGLONG deadline = GetTickCount64() + kChildDeadline;
  for (;;) {
    // Wakes when the child ends or when a message arrives for this thread. The hand-over reaches
    // the first copy's window as a sent message, which this wait and PeekMessageW deliver, so the
    // child's SendMessageTimeoutW returns instead of waiting out its timeout.
    const DWORD waited =
        MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, kChildDeadline, QS_ALLINPUT);
    if (waited == WAIT_OBJECT_0) {
      break;
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    }
    // The deadline is checked on every wake-up, because steady messages would otherwise restart
    // the per-call timeout indefinitely.
    if (GetTickCount64() > deadline) {
      TerminateProcess(process.hProcess, 1);
      ADD_FAILURE() << "the second copy did not end";
      return MAXDWORD;
    }
  }
  DWORD exit_code = MAXDWORD;
  GetExitCodeProcess(process.hProcess, &exit_code);
  return exit_code;
}

struct HandOverCase {
  const char* name;
  std::vector<std::string> args;  // after the program path
};

// Empty arguments and '|' must be neither lost nor split, and text beyond ASCII must survive the
// round trip from UTF-8 through the UTF-16 command line and back.
const HandOverCase kHandOverCases[] = {
    {"OnlyTheProgramPath", {}},
    {"MinimizedAndLink", {"--minimized", "korvana://open?server=example.test"}},
    {"EmptyArgumentsKept", {"", "x", ""}},
    {"PipeInsideArgument", {"a|b", "|"}},
    {"BeyondAscii", {"korvana://chat/\u00FC\u20AC\U0001F600"}},
};

class HandOverBetweenProcesses : public testing::TestWithParam<HandOverCase> {};

// The test process is the first copy. The callback runs on this thread inside run_second_start's
// message loop, so received needs no locking. The expected arguments begin with the program path
// because the child's command line does.
TEST_P(HandOverBetweenProcesses, FirstCopyReceivesArgumentsAndDirectory) {
  const std::string identifier = unique_identifier();
  std::vector<Received> received;
  auto started = start_guard(identifier, [&](const std::vector<std::string>& args,
                                             const std::string& cwd) {
    received.push_back({args, cwd});
  });
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(started));

  const std::wstring cwd = second_start_directory();
  EXPECT_EQ(run_second_start(identifier, GetParam().args, cwd), 0u);

  std::vector<std::string> expected_args = {to_utf8(program_path())};
  expected_args.insert(expected_args.end(), GetParam().args.begin(), GetParam().args.end());
  const std::vector<Received> expected = {{expected_args, to_utf8(cwd)}};
  EXPECT_EQ(received, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandOverBetweenProcesses, testing::ValuesIn(kHandOverCases),
                         korvana::CaseName{});

TEST(HandOverBetweenProcesses, TwoSecondStartsCallBackTwiceInOrder) {
  const std::string identifier = unique_identifier();
  std::vector<std::string> links;
  auto started = start_guard(identifier, [&](const std::vector<std::string>& args,
                                             const std::string&) { links.push_back(args.back()); });
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(started));
  EXPECT_EQ(run_second_start(identifier, {"korvana://first"}, second_start_directory()), 0u);
  EXPECT_EQ(run_second_start(identifier, {"korvana://second"}, second_start_directory()), 0u);
  EXPECT_EQ(links, (std::vector<std::string>{"korvana://first", "korvana://second"}));
}

// The message on the wire, seen by a window of the guard's class and title that records it.
struct Wire {
  ULONG_PTR kind = 0;
  std::string bytes;
  int messages = 0;
};

// Records into the Wire held in the window's user data.
LRESULT CALLBACK spy_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The user data is null until SetWindowLongPtrW stores the Wire after creation, so messages sent
  // during CreateWindowExW go to DefWindowProcW.
  auto* wire = reinterpret_cast<Wire*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_COPYDATA && wire != nullptr) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    wire->kind = data->dwData;
    wire->bytes.assign(static_cast<const char*>(data->lpData), data->cbData);
    ++wire->messages;
    return TRUE;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A spy window under the guard's class and title stands in for the first copy, so the child hands
// over to it and the raw bytes can be checked. The payload is the directory followed by each
// argument preceded by a NUL; for path, "", "a|b", "" that ends path\0\0a|b\0, the last empty
// argument adding only its NUL.
TEST(HandOverBetweenProcesses, PayloadBytesAreDirectoryThenNulAndEachArgument) {
  const std::string identifier = unique_identifier();
  const GuardNames names = guard_names(identifier);
  // Created here so the child finds the mutex already existing and goes looking for the window.
  const InstanceMutex mutex = create_instance_mutex(names);
  const OwnedHandle mutex_handle(mutex.handle);
  WNDCLASSEXW spy_class{};
  spy_class.cbSize = sizeof spy_class;
  spy_class.lpfnWndProc = spy_window_proc;
  spy_class.hInstance = GetModuleHandleW(nullptr);
  spy_class.lpszClassName = names.window_class.c_str();
  ASSERT_NE(RegisterClassExW(&spy_class), 0);
  const HWND spy = CreateWindowExW(0, names.window_class.c_str(), names.window_title.c_str(),
                                   WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(spy, nullptr);
  Wire wire;
  SetWindowLongPtrW(spy, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&wire));

  const std::wstring cwd = second_start_directory();
  EXPECT_EQ(run_second_start(identifier, {"", "a|b", ""}, cwd), 0u);
  DestroyWindow(spy);

  EXPECT_EQ(wire.messages, 1);
  EXPECT_EQ(wire.kind, platform::single_instance::kPayloadKind);
  EXPECT_EQ(wire.bytes, to_utf8(cwd) + "\0"s + to_utf8(program_path()) + "\0\0a|b\0"s);
}

// With no window, find_hand_over_window exhausts its attempts and the child still exits 0 as
// HandedOver, dropping its payload.
TEST(HandOverBetweenProcesses, SecondStartGivesUpWithoutWindow) {
  const std::string identifier = unique_identifier();
  // The first copy holds the mutex but has no hand-over window (yet).
  const InstanceMutex mutex = create_instance_mutex(guard_names(identifier));
  const OwnedHandle mutex_handle(mutex.handle);
  ASSERT_FALSE(mutex.already_exists);
  EXPECT_EQ(run_second_start(identifier, {"korvana://lost"}, second_start_directory()), 0u);
}

// After release both the mutex and the window are gone, so the child becomes first itself, exits
// with kBecameFirstExitCode, and no callback runs.
TEST(HandOverBetweenProcesses, AfterReleaseTheNextStartIsFirstItself) {
  const std::string identifier = unique_identifier();
  int calls = 0;
  auto started = start_guard(
      identifier, [&](const std::vector<std::string>&, const std::string&) { ++calls; });
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(started));
  std::get<InstanceLock>(started).release();

  EXPECT_EQ(run_second_start(identifier, {}, second_start_directory()), kBecameFirstExitCode);
  EXPECT_EQ(calls, 0);
}

TEST(HandOverWindow, HasTheGuardsClassTitleAndStyles) {
  const std::string identifier = unique_identifier();
  auto started = start_guard(identifier, {});
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(started));
  const HWND window = std::get<InstanceLock>(started).window();
  ASSERT_NE(window, nullptr);
  // Uses the literal suffixes and the literal extended-style value, so a change to guard_names or
  // kExtendedStyle shows up here.
  EXPECT_EQ(FindWindowW((to_wide(identifier) + L"-sic").c_str(),
                        (to_wide(identifier) + L"-siw").c_str()),
            window);
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE), 0x080800A0);
  // Windows adds WS_CLIPSIBLINGS to every top-level window.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & ~WS_CLIPSIBLINGS,
            static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
  EXPECT_EQ(GetParent(window), nullptr);
}

// The window procedure on every kind of WM_COPYDATA, sent from this process.
struct MessageCase {
  const char* name;
  ULONG_PTR kind;
  std::optional<std::string> data;  // none: a null lpData
  std::optional<Received> received;
};

// The cases named CurrentKind split at NUL, and a payload without a separator is all directory.
// The older kind splits at '|' and stops at the first NUL. Invalid UTF-8 becomes U+FFFD, null data
// gives an empty directory and no arguments, and an unknown kind calls nothing.
const MessageCase kMessageCases[] = {
    {"CurrentKind", 1543, "C:\\w\0P\0\0x"s, Received{{"P", "", "x"}, "C:\\w"}},
    {"CurrentKindWithoutSeparator", 1543, "C:\\w"s, Received{{}, "C:\\w"}},
    {"CurrentKindEndingInSeparator", 1543, "C:\\w\0P\0"s, Received{{"P", ""}, "C:\\w"}},
    {"OlderKindSplitsAtBar", 1542, "C:\\w|P||x"s, Received{{"P", "", "x"}, "C:\\w"}},
    {"OlderKindStopsAtNul", 1542, "C:\\w|P\0|ignored"s, Received{{"P"}, "C:\\w"}},
    {"InvalidUtf8Replaced", 1543, "C:\\\xFF\0P"s, Received{{"P"}, "C:\\\xEF\xBF\xBD"}},
    {"NullData", 1543, std::nullopt, Received{{}, ""}},
    {"OtherKindIgnored", 7, "C:\\w\0P"s, std::nullopt},
};

class HandOverMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(HandOverMessage, IsAnsweredTrue) {
  const MessageCase& c = GetParam();
  std::vector<Received> received;
  auto started = start_guard(unique_identifier(), [&](const std::vector<std::string>& args,
                                                      const std::string& cwd) {
    received.push_back({args, cwd});
  });
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(started));
  COPYDATASTRUCT data{};
  data.dwData = c.kind;
  if (c.data) {
    data.cbData = static_cast<DWORD>(c.data->size());
    data.lpData = const_cast<char*>(c.data->data());
  }
  // SendMessageW from the window's own thread calls the procedure directly, so the callback has
  // run when it returns; every case must still be answered TRUE.
  EXPECT_EQ(SendMessageW(std::get<InstanceLock>(started).window(), WM_COPYDATA, 0,
                         reinterpret_cast<LPARAM>(&data)),
            TRUE);
  std::vector<Received> expected;
  if (c.received) {
    expected.push_back(*c.received);
  }
  EXPECT_EQ(received, expected);
}

INSTANTIATE_TEST_SUITE_P(Messages, HandOverMessage, testing::ValuesIn(kMessageCases),
                         korvana::CaseName{});

TEST(InstanceLock, ReleaseFreesTheNamesForTheNextCopy) {
  const std::string identifier = unique_identifier();
  const GuardNames names = guard_names(identifier);
  auto started = start_guard(identifier, {});
  ASSERT_TRUE(std::holds_alternative<InstanceLock>(started));
  std::get<InstanceLock>(started).release();
  // A single release frees both names: FindWindowW finds nothing, and a new mutex under the name
  // is not reported as already existing.
  EXPECT_EQ(FindWindowW(names.window_class.c_str(), names.window_title.c_str()), nullptr);
  const InstanceMutex again = create_instance_mutex(names);
  const OwnedHandle again_handle(again.handle);
  EXPECT_FALSE(again.already_exists);
}

// Runs the guard as a second start; exits 0 after handing over, kBecameFirstExitCode otherwise.
int run_as_second_start(const std::wstring& identifier) {
  auto started = start_guard(to_utf8(identifier), {});
  return std::holds_alternative<HandedOver>(started) ? 0 : static_cast<int>(kBecameFirstExitCode);
}

}  // namespace

// A child is recognised by kSecondStartVariable. Zero (unset), or a length not below 256 (the size
// needed when the value does not fit), runs the tests instead. A child exits before gtest starts,
// with 0 or kBecameFirstExitCode.
int main(int argc, char** argv) {
  std::wstring identifier(256, L'\0');
  const DWORD length = GetEnvironmentVariableW(kSecondStartVariable, identifier.data(),
                                               static_cast<DWORD>(identifier.size()));
  if (length > 0 && length < identifier.size()) {
    identifier.resize(length);
    return run_as_second_start(identifier);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
