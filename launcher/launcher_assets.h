// The launcher's compiled-in assets: one entry, "/index.html", the launcher page.
#pragma once

#include "platform/assets/asset_table.h"

namespace korvana {

[[nodiscard]] const platform::assets::AssetTable& launcher_assets() noexcept;

}  // namespace korvana
