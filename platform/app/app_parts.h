// What the shell is made of: gathered by the builder, then owned by the built application.
#pragma once

#include <memory>
#include <vector>

#include "platform/app/app_handle.h"
#include "platform/app/asset.h"
#include "platform/app/context.h"
#include "platform/app/facility.h"
#include "platform/app/invoke.h"
#include "platform/app/runtime.h"
#include "platform/app/state_store.h"

namespace platform::detail {

struct AppParts {
  Context context;
  std::unique_ptr<Runtime> runtime;
  std::vector<Facility> facilities;
  StateStore states;
  CommandDispatcher dispatcher;
  SetupHook setup;
  std::vector<WindowEventHandler> window_event_handlers;
  AssetHandler asset_handler;
};

}  // namespace platform::detail
