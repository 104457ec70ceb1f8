// The answer of the local asset origin to a request path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/asset_table.h"

namespace platform::assets {

inline constexpr int kStatusOk = 200;
inline constexpr int kStatusServerError = 500;

struct AssetResponse {
  int status = kStatusOk;
  std::string content_type;
  std::vector<std::uint8_t> body;
};

// Answers a request path (query and fragment may follow) from the table: the first of the lookup
// keys that yields bytes, with status 200 and its judged Content-Type; status 500 and an error
// text when none does. Every path ends at the fallback page when that decodes.
[[nodiscard]] AssetResponse answer_asset_request(const AssetTable& table,
                                                 std::string_view request_path);

// A handler for the runtime's custom-scheme requests, answering from `table`, which must outlive it.
[[nodiscard]] std::function<AssetResponse(std::string_view)> asset_request_handler(
    const AssetTable& table);

}  // namespace platform::assets
