/*
 * Builds the toast schema XML for a title and a body, choosing the binding template from a Windows
 * major version, and reads the running system's major version from the kernel's `RtlGetVersion`.
 */
#include "platform/windows/toast/toast_document.h"

#include <windows.h>

#include "platform/toast/toast_text.h"

namespace platform::windows::toast {

namespace {

// Windows 8 and 8.1 report 6; Windows 10 and 11 report 10.
constexpr unsigned kLastMajorWithoutGenericToast = 6;

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

}  // namespace

std::string_view binding_template(unsigned windows_major_version) {
  // For example, 10 > 6 gives "ToastGeneric", while 6, and the 0 that `windows_major_version`
  // returns on failure, give "ToastText04".
  return windows_major_version > kLastMajorWithoutGenericToast ? "ToastGeneric" : "ToastText04";
}

std::string toast_document(unsigned windows_major_version, std::string_view title,
                           std::string_view body) {
  std::string document = "<toast><visual><binding template=\"";
  document += binding_template(windows_major_version);
  document += "\"><text id=\"1\">";
  // Both lines are escaped here, so their text can never open or close an element; nothing is
  // trimmed or cut.
  document += platform::toast::escape_markup(title);
  document += "</text><text id=\"2\">";
  document += platform::toast::escape_markup(body);
  document += "</text></binding></visual></toast>";
  return document;
}

unsigned windows_major_version() {
  // The function is looked up at run time in ntdll.dll, and the struct's size must be set before
  // the call. A missing function or a nonzero status yields 0.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto rtl_get_version = reinterpret_cast<RtlGetVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (rtl_get_version == nullptr || rtl_get_version(&info) != 0) {
    return 0;
  }
  return info.dwMajorVersion;
}

}  // namespace platform::windows::toast
