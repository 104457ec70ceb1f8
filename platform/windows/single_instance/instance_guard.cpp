/*
 * Implements the guard's steps. A named mutex, created initially owned, decides whether this
 * process is the first copy. The first copy creates the hand-over window and keeps both handles in
 * an InstanceLock. A later start finds that window, sends it one encoded payload of its working
 * directory and command line over WM_COPYDATA, and reports HandedOver.
 */
#include "platform/windows/single_instance/instance_guard.h"

#include <shellapi.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/single_instance/payload.h"
#include "platform/windows/win32/text.h"

namespace platform::windows::single_instance {

namespace {

struct LocalFreeDelete {
  void operator()(void* memory) const noexcept { LocalFree(memory); }
};

// The first call returns the needed length including the NUL, e.g. 5 for C:\w, and the second
// returns the 4 characters written. A result of zero, or one not below the buffer size because the
// directory changed between calls, gives an empty string.
std::string current_directory() {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) {
    return {};
  }
  std::wstring cwd(needed, L'\0');
  const DWORD written = GetCurrentDirectoryW(needed, cwd.data());
  if (written == 0 || written >= needed) {
    return {};
  }
  cwd.resize(written);
  return to_utf8(cwd);
}

std::vector<std::string> command_line_arguments() {
  int count = 0;
  // The array from CommandLineToArgvW must be freed with LocalFree, which the deleter does on
  // every return path; a null result leaves args empty.
  const std::unique_ptr<wchar_t*, LocalFreeDelete> argv(
      CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> args;
  if (argv == nullptr) {
    return args;
  }
  for (int i = 0; i < count; ++i) {
    args.push_back(to_utf8(argv.get()[i]));
  }
  return args;
}

}  // namespace

// Nulls are left behind, so the moved-from lock's destructor frees nothing.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : mutex_(std::exchange(other.mutex_, nullptr)), window_(std::exchange(other.window_, nullptr)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    mutex_ = std::exchange(other.mutex_, nullptr);
    window_ = std::exchange(other.window_, nullptr);
  }
  return *this;
}

// Each handle is nulled once freed, so a later call, including the destructor's after an explicit
// release, does nothing.
void InstanceLock::release() noexcept {
  if (mutex_ != nullptr) {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
    mutex_ = nullptr;
  }
  if (window_ != nullptr) {
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

InstanceMutex create_instance_mutex(const GuardNames& names) {
  const HANDLE handle = CreateMutexW(nullptr, TRUE, names.mutex.c_str());
  // GetLastError must be read straight after CreateMutexW. An existing mutex is reported with a
  // valid handle and without initial ownership.
  return InstanceMutex{.handle = handle, .already_exists = GetLastError() == ERROR_ALREADY_EXISTS};
}

std::optional<HWND> find_hand_over_window(const GuardNames& names) {
  for (int attempt = 0; attempt < kHandOverTiming.search_attempts; ++attempt) {
    if (const HWND window = FindWindowW(names.window_class.c_str(), names.window_title.c_str())) {
      return window;
    }
    std::this_thread::sleep_for(kHandOverTiming.search_pause);
  }
  return std::nullopt;
}

std::string own_payload() {
  return platform::single_instance::encode_payload(current_directory(), command_line_arguments());
}

void send_hand_over(HWND window, const std::string& payload) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != 0) {
    AllowSetForegroundWindow(owner);
  }
  COPYDATASTRUCT data{};
  data.dwData = platform::single_instance::kPayloadKind;
  data.cbData = static_cast<DWORD>(payload.size());
  data.lpData = const_cast<char*>(payload.data());
  // Blocks until the first copy's window procedure returns or the wait runs out; payload stays
  // alive for the whole call.
  SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                      static_cast<UINT>(kHandOverTiming.answer_wait.count()), nullptr);
}

std::variant<InstanceLock, HandedOver> start_guard(std::string_view identifier,
                                                   SecondInstanceCallback on_second_instance) {
  const GuardNames names = guard_names(identifier);
  const InstanceMutex mutex = create_instance_mutex(names);
  if (mutex.already_exists) {
    // The process ends right after this; its handle on the mutex goes with it.
    if (const auto window = find_hand_over_window(names)) {
      send_hand_over(*window, own_payload());
    }
    return HandedOver{};
  }
  // A null window still yields a lock that holds the mutex, so this copy stays first.
  const HWND window = create_hand_over_window(names, std::move(on_second_instance));
  return InstanceLock(mutex.handle, window);
}

}  // namespace platform::windows::single_instance
