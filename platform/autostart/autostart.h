// Login start through XDG autostart entries: the facility, and the three operations the
// program uses on its state.
#pragma once

#include <string>
#include <vector>

#include "platform/app/facility.h"
#include "platform/app/result.h"
#include "platform/autostart/login_entry.h"
#include "platform/autostart/xdg_entries.h"

namespace platform::autostart {

inline constexpr const char* kFacilityName = "autostart";

struct Settings {
  std::vector<std::string> args;  // given to the program when it starts at login
};

// The facility's state, managed by the shell from the facility's initialisation on: the entry
// (named after the package, starting the running executable) and where it goes.
struct LoginStart {
  LoginStartEntry entry;
  AutostartFolders folders;
};

// Its initialisation fails when the path of the running executable is not known.
[[nodiscard]] Facility make_facility(Settings settings);

// Writes the machine's entry, or the user's when the machine refuses.
[[nodiscard]] Result<void> enable(const LoginStart& login_start);
// Removes the entry from both scopes where it can.
[[nodiscard]] Result<void> disable(const LoginStart& login_start);
// True when either scope has the entry and neither scope's entry is switched off.
[[nodiscard]] Result<bool> is_enabled(const LoginStart& login_start);

}  // namespace platform::autostart
