// What the in-engine probe programs share: their line-per-fact output, their one-page asset
// origin, and building and running the shell on the GTK runtime.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app/app.h"

namespace probe {

// One fact per line, flushed at once: the test reads it while the probe still runs.
void say(const std::string& line);

// The asset origin of a probe: `page` as text/html at "/index.html" with `headers`; every other
// path is not found.
[[nodiscard]] platform::AssetResponse serve_page(
    std::string_view path, std::string_view page,
    std::vector<std::pair<std::string, std::string>> headers = {});

// Builds the shell on the GTK runtime and runs its loop. A failed build is said and ends in
// kBuildFailed; a loop that returns ends in `status_after_loop`.
inline constexpr int kBuildFailed = 1;
[[nodiscard]] int run_on_gtk(platform::AppBuilder builder, platform::Context context,
                             int status_after_loop);

}  // namespace probe
