// The first copy's hidden top-level window, which a second start finds by class and title and
// sends its hand-over to with WM_COPYDATA.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/windows/single_instance/guard_names.h"

namespace platform::windows::single_instance {

// Called on the window's thread once per accepted hand-over, before the sender's call returns,
// with the sender's arguments (program path first) and working directory. The shell binds its
// application handle into it.
using SecondInstanceCallback =
    std::function<void(const std::vector<std::string>& args, const std::string& cwd)>;

// Registers the class (an existing one does no harm) and creates the window on this thread;
// null when that fails. The window holds the callback until WM_DESTROY.
[[nodiscard]] HWND create_hand_over_window(const GuardNames& names,
                                           SecondInstanceCallback on_second_instance);

}  // namespace platform::windows::single_instance
