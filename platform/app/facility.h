// A plug-in facility of the shell: named, initialised in registration order at build time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/app/app_handle.h"
#include "platform/app/result.h"
#include "platform/app/run_event.h"

namespace platform {

// Every slot may be empty. `config` is the facility's entry of the context's plugin
// configuration, or null when the context has none.
struct Facility {
  std::string name;
  // Runs while the shell is built, in registration order, before the runtime connects to the
  // display or starts the web engine (so before any window exists); an error fails the build.
  // A facility may end the process here (AppHandle::exit); the rest of the build is skipped.
  std::function<Result<void>(AppHandle app, const nlohmann::json& config)> initialize;
  // Sees Ready, exit requests and window events after the shell has handled them.
  std::function<void(AppHandle app, const RunEvent& event)> on_event;
  // The exit handler: runs after the loop has stopped, before the clean-up.
  std::function<void(AppHandle app)> on_exit;
  // Releases what the facility holds (locks, sockets, bus names) during the clean-up.
  std::function<void()> release;
  // Runs inside the creation of every window, once the runtime has made it and before the
  // window's builder returns it.
  std::function<void(AppHandle app, const Window& window)> on_window_created;
};

// A facility whose work is still to come: it keeps its settings for as long as it lives and its
// initialisation does nothing.
template <typename Settings = std::monostate>
[[nodiscard]] Facility inert_facility(std::string name, Settings settings = {}) {
  auto kept = std::make_shared<Settings>(std::move(settings));
  return Facility{
      .name = std::move(name),
      .initialize = [kept](AppHandle, const nlohmann::json&) -> Result<void> { return {}; },
      .on_event = {},
      .on_exit = {},
      .release = {},
      .on_window_created = {},
  };
}

}  // namespace platform
