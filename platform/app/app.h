// The shell: its builder and the built application.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/app/app_handle.h"
#include "platform/app/app_parts.h"
#include "platform/app/asset.h"
#include "platform/app/context.h"
#include "platform/app/facility.h"
#include "platform/app/invoke.h"
#include "platform/app/result.h"
#include "platform/app/run_event.h"
#include "platform/app/runtime.h"
#include "platform/app/state_store.h"

namespace platform {

class App;

class AppBuilder {
 public:
  // Facilities are held in the order added; a name added again replaces the earlier one in place.
  AppBuilder& add_facility(Facility facility);
  // See StateStore::manage: a second value of a type is fatal.
  template <class T, class... Args>
  AppBuilder& manage(Args&&... args) {
    parts_.states.manage<T>(std::forward<Args>(args)...);
    return *this;
  }
  AppBuilder& set_command_dispatcher(CommandDispatcher dispatcher);
  AppBuilder& set_setup(SetupHook setup);
  AppBuilder& add_window_event_handler(WindowEventHandler handler);
  // Answers the local asset origin; without one the context's assets are served.
  AppBuilder& set_asset_handler(AssetHandler handler);

  [[nodiscard]] const std::vector<Facility>& facilities() const { return parts_.facilities; }

  // Initialises the facilities in registration order, then sets up the runtime, all before any
  // window exists. The first error fails the build. A facility that ends the process (a second
  // start handed over) ends the build there; running such an App returns at once.
  [[nodiscard]] Result<App> build(Context context, std::unique_ptr<Runtime> runtime) &&;

 private:
  detail::AppParts parts_;  // context and runtime come with build()
};

class App {
 public:
  explicit App(std::unique_ptr<detail::AppCore> core);
  App(App&&) noexcept;
  App& operator=(App&&) noexcept;
  ~App();

  [[nodiscard]] AppHandle handle() const;

  // The calling thread becomes the UI thread. On the loop's first turn the setup hook runs once
  // (an error is fatal: "Failed to setup app: error encountered during setup hook: ..."). When the
  // loop stops: the facilities' exit handlers, the callback's Exit, the clean-up, then the restart
  // or the exit with the loop's code. Does not return on a real runtime.
  void run(RunCallback callback = {});

 private:
  std::unique_ptr<detail::AppCore> core_;
};

}  // namespace platform
