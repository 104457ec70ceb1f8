// The script that gives every frame the page bridge before the page's own scripts run.
#pragma once

#include <string>

namespace platform::ipc {

// Defines window.__korvanaBridge.invoke(command, args) -> Promise. It sends the call to the
// bridge scheme; the promise is fulfilled with the command's JSON answer or rejected with its
// error value.
[[nodiscard]] const std::string& bridge_script();

}  // namespace platform::ipc
