// The answer of the local asset origin to a request path.
#pragma once

#include <string_view>

#include "platform/app/asset.h"
#include "platform/assets/asset_table.h"

namespace platform::assets {

inline constexpr int kHttpServerError = 500;

// Answers a request path (a query and fragment may follow) through `lookup`: the first of the
// lookup keys that yields bytes, with status 200 and its judged Content-Type; status 500 and an
// error text when none does. With a table, every path ends at "/index.html" when that decodes.
[[nodiscard]] AssetResponse answer_asset_request(const AssetSource& lookup,
                                                 std::string_view request_path);
[[nodiscard]] AssetResponse answer_asset_request(const AssetTable& table,
                                                 std::string_view request_path);

// `get_asset` on `table`, as the application context's asset source. The table must outlive it.
[[nodiscard]] AssetSource asset_source(const AssetTable& table);

// The local asset origin's handler answering from `table` (which must outlive it), or from any
// asset source with the same lookup order.
[[nodiscard]] AssetHandler asset_request_handler(const AssetTable& table);
[[nodiscard]] AssetHandler asset_request_handler(AssetSource lookup);

}  // namespace platform::assets
