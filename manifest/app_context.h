// The application context the shell is built with.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/app/asset.h"
#include "platform/app/context.h"

namespace korvana {

// Every value is a constant of the program except the default window icon, decoded here from
// the compiled-in images. Called once per process, on the context thread.
[[nodiscard]] platform::Context generate_context(platform::AssetSource assets);

// The deep-link facility's configuration: {"desktop": {"schemes": ["korvana"]}}.
[[nodiscard]] nlohmann::json deep_link_configuration();

}  // namespace korvana
