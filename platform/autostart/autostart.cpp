/*
 * Builds the autostart facility and the three operations on its state. Initialisation reads the
 * running executable and the known folders from the runtime, then registers a LoginStart with the
 * shell. enable, disable and is_enabled each turn that state into XDG scope operations and hand
 * them to the shared machine-then-user rules.
 */
#include "platform/autostart/autostart.h"

#include <memory>
#include <utility>

#include "platform/app/app_core.h"

namespace platform::autostart {

Facility make_facility(Settings settings) {
  // Held through a shared pointer, so every copy of the initialize closure shares one vector of
  // arguments.
  auto args = std::make_shared<const std::vector<std::string>>(std::move(settings.args));
  return Facility{
      .name = kFacilityName,
      .initialize = [args](AppHandle app, const nlohmann::json&) -> Result<void> {
        detail::AppCore& core = *app.core();
        const auto& program = core.runtime().executable_path();
        // Checked first, so a missing executable path fails initialisation with its own message
        // and no LoginStart is registered.
        if (!program) {
          return std::unexpected(std::string("the path of the running executable is not known"));
        }
        auto folders = core.runtime().known_folders();
        if (!folders) {
          return std::unexpected(folders.error());
        }
        // From here on the entry is fixed: its name comes from the package and its program from
        // this process.
        app.manage<LoginStart>(LoginStart{
            .entry = {.entry_name = core.context().package_info.name,
                      .program_path = program->string(),
                      .launch_args = *args},
            .folders = autostart_folders(*folders),
        });
        return {};
      },
      .on_event = {},
      .on_exit = {},
      .release = {},
      .on_window_created = {},
  };
}

Result<void> enable(const LoginStart& login_start) {
  return enable_in_scopes(xdg_scopes(login_start.entry, login_start.folders));
}

Result<void> disable(const LoginStart& login_start) {
  return disable_in_scopes(xdg_scopes(login_start.entry, login_start.folders));
}

Result<bool> is_enabled(const LoginStart& login_start) {
  return enabled_in_scopes(xdg_scopes(login_start.entry, login_start.folders));
}

}  // namespace platform::autostart
