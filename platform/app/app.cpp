#include "platform/app/app.h"

#include <algorithm>
#include <utility>

#include "platform/app/app_core.h"

namespace platform {

AppBuilder& AppBuilder::add_facility(Facility facility) {
  const auto same_name = std::ranges::find(facilities_, facility.name, &Facility::name);
  if (same_name != facilities_.end()) {
    *same_name = std::move(facility);
  } else {
    facilities_.push_back(std::move(facility));
  }
  return *this;
}

AppBuilder& AppBuilder::set_command_dispatcher(CommandDispatcher dispatcher) {
  dispatcher_ = std::move(dispatcher);
  return *this;
}

AppBuilder& AppBuilder::set_setup(SetupHook setup) {
  setup_ = std::move(setup);
  return *this;
}

AppBuilder& AppBuilder::add_window_event_handler(WindowEventHandler handler) {
  window_event_handlers_.push_back(std::move(handler));
  return *this;
}

AppBuilder& AppBuilder::set_asset_handler(AssetHandler handler) {
  asset_handler_ = std::move(handler);
  return *this;
}

Result<App> AppBuilder::build(Context context, std::unique_ptr<Runtime> runtime) && {
  auto core = std::make_unique<detail::AppCore>(detail::AppParts{
      .context = std::move(context),
      .runtime = std::move(runtime),
      .facilities = std::move(facilities_),
      .states = std::move(states_),
      .dispatcher = std::move(dispatcher_),
      .setup = std::move(setup_),
      .window_event_handlers = std::move(window_event_handlers_),
      .asset_handler = std::move(asset_handler_),
  });
  if (auto built = core->build(); !built) {
    return std::unexpected(built.error());
  }
  return App(std::move(core));
}

App::App(std::unique_ptr<detail::AppCore> core) : core_(std::move(core)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() = default;

AppHandle App::handle() const { return core_->handle(); }

void App::run(RunCallback callback) { core_->run(std::move(callback)); }

}  // namespace platform
