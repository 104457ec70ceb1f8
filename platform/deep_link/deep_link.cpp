/*
 * Registers the deep-link state at initialisation and sends the process's own arguments and a
 * later start's arguments through one intake path. Each link taken in replaces the current list
 * under the state's mutex and is emitted as kNewUrlEvent.
 */
#include "platform/deep_link/deep_link.h"

#include <utility>

#include "platform/deep_link/link_intake.h"

namespace platform::deep_link {

namespace {

// The start's own event has no listener yet; the link reaches the program through the list.
void take_in(const AppHandle& app, LinkIntakeState& state, const std::vector<std::string>& args) {
  auto link = intake_link(state.schemes, args);
  // Arguments without a link leave the current list unchanged and emit nothing.
  if (!link) {
    return;
  }
  // Built before the lock is taken, so the locked section holds only the swap and the emit.
  const std::string payload = new_url_payload(*link);
  const std::lock_guard lock(state.mutex);
  state.current_links = std::vector<url::Url>{std::move(*link)};
  app.emit_event(kNewUrlEvent, payload);
}

}  // namespace

Facility make_facility() {
  return Facility{
      .name = kFacilityName,
      .initialize = [](AppHandle app, const nlohmann::json& config) -> Result<void> {
        auto schemes = configured_schemes(config);
        if (!schemes) {
          return std::unexpected(schemes.error());
        }
        // The state is registered before the intake, as take_in locks its mutex.
        auto& state = app.manage<LinkIntakeState>(std::move(*schemes));
        take_in(app, state, app.arguments());
        return {};
      },
      .on_event = {},
      .on_exit = {},
      .release = {},
      .on_window_created = {},
  };
}

std::optional<std::vector<url::Url>> deep_link_current(const AppHandle& app) {
  auto& state = app.state<LinkIntakeState>();
  const std::lock_guard lock(state.mutex);
  // The list is copied while the lock is held, so the caller never sees a half-made swap.
  return state.current_links;
}

void deep_link_forward_args(const AppHandle& app, const std::vector<std::string>& args) {
  take_in(app, app.state<LinkIntakeState>(), args);
}

}  // namespace platform::deep_link
