/*
 * Builds the three wide names for the guard's mutex, window class and window title by appending a
 * different fixed suffix to the identifier.
 */
#include "platform/windows/single_instance/guard_names.h"

#include "platform/windows/win32/text.h"

namespace platform::windows::single_instance {

GuardNames guard_names(std::string_view identifier) {
  const std::wstring base = to_wide(identifier);
  return GuardNames{
      .mutex = base + L"-sim",
      .window_class = base + L"-sic",
      .window_title = base + L"-siw",
  };
}

}  // namespace platform::windows::single_instance
