/*
 * Routes page calls by exact command name to the launch, workspace and notification handlers, and
 * reports whether a name matched.
 */
#include "src/commands/dispatch_command.h"

#include "src/commands/command_names.h"
#include "src/commands/get_launch.h"
#include "src/commands/launch_json.h"
#include "src/commands/notify.h"
#include "src/commands/set_workspace.h"

namespace korvana {

bool dispatch_command(platform::AppHandle app, platform::Invoke& invoke) {
  if (invoke.command == kGetLaunchCommand) {
    // `take_launch` consumes the pending launch record unless a launcher reload is pending.
    invoke.responder.resolve(launch_json(take_launch(app)));
    return true;
  }
  if (invoke.command == kSetWorkspaceCommand) {
    auto answer = set_workspace(app, invoke.body);
    if (answer) {
      invoke.responder.resolve(*answer);
    } else {
      // A failed `set_workspace` sends its error text back as the rejection.
      invoke.responder.reject(answer.error());
    }
    return true;
  }
  if (invoke.command == kNotifyCommand) {
    // `notify` answers through `invoke` itself.
    notify(app, invoke);
    return true;
  }
  // For an unknown name the responder is left untouched.
  return false;
}

}  // namespace korvana
