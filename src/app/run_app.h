// The program's entry: wires the shell, builds it and runs it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/app/app.h"
#include "platform/app/asset.h"
#include "platform/app/context.h"
#include "platform/app/runtime.h"

namespace korvana {

inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;
inline constexpr std::string_view kContextThreadName = "korvana-context";

// Start-up steps 1-4: facilities in their fixed order, AppState, dispatcher, setup hook,
// window-event handler.
[[nodiscard]] platform::AppBuilder make_builder();

// Builds the application context on a thread of its own with an 8 MiB stack and waits for it.
// A thread that cannot be made or joined is fatal.
[[nodiscard]] platform::Context build_context(platform::AssetSource assets);

// Builds the shell on `runtime` and runs it; a build failure is fatal. On the real runtime the
// process ends inside, so this never returns.
void run_app(std::unique_ptr<platform::Runtime> runtime, platform::AssetSource assets = {});

}  // namespace korvana
