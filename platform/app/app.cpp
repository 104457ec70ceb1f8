/*
 * Gathers facilities, managed states, hooks and handlers into one AppParts. build then adds the
 * context and runtime and moves the whole into a detail::AppCore, which does the work. App only
 * owns that core and forwards handle and run to it. build is rvalue-qualified because it moves the
 * parts out, leaving the builder spent.
 */
#include "platform/app/app.h"

#include <algorithm>
#include <utility>

#include "platform/app/app_core.h"

namespace platform {

AppBuilder& AppBuilder::add_facility(Facility facility) {
  // Facilities match by name. A replacement keeps the earlier slot, so initialisation follows the
  // order in which each name was first added.
  const auto same_name = std::ranges::find(parts_.facilities, facility.name, &Facility::name);
  if (same_name != parts_.facilities.end()) {
    *same_name = std::move(facility);
  } else {
    parts_.facilities.push_back(std::move(facility));
  }
  return *this;
}

AppBuilder& AppBuilder::set_command_dispatcher(CommandDispatcher dispatcher) {
  parts_.dispatcher = std::move(dispatcher);
  return *this;
}

AppBuilder& AppBuilder::set_setup(SetupHook setup) {
  parts_.setup = std::move(setup);
  return *this;
}

AppBuilder& AppBuilder::add_window_event_handler(WindowEventHandler handler) {
  parts_.window_event_handlers.push_back(std::move(handler));
  return *this;
}

AppBuilder& AppBuilder::set_asset_handler(AssetHandler handler) {
  parts_.asset_handler = std::move(handler);
  return *this;
}

Result<App> AppBuilder::build(Context context, std::unique_ptr<Runtime> runtime) && {
  parts_.context = std::move(context);
  parts_.runtime = std::move(runtime);
  auto core = std::make_unique<detail::AppCore>(std::move(parts_));
  // On failure the core is destroyed with the error returned, and no App exists.
  if (auto built = core->build(); !built) {
    return std::unexpected(built.error());
  }
  return App(std::move(core));
}

App::App(std::unique_ptr<detail::AppCore> core) : core_(std::move(core)) {}
// Defined here, where detail::AppCore is a complete type, which the unique_ptr member needs to
// destroy it.
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() = default;

AppHandle App::handle() const { return core_->handle(); }

void App::run(RunCallback callback) { core_->run(std::move(callback)); }

}  // namespace platform
