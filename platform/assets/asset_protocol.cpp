#include "platform/assets/asset_protocol.h"

#include "platform/assets/asset_key.h"
#include "platform/assets/content_type.h"

namespace platform::assets {
namespace {

constexpr std::string_view kErrorContentType = "text/plain; charset=utf-8";
constexpr std::string_view kErrorText = "Korvana Workspace could not load this page from its own assets.";

AssetResponse error_response() {
  return {kStatusServerError, std::string{kErrorContentType},
          std::vector<std::uint8_t>(kErrorText.begin(), kErrorText.end())};
}

}  // namespace

AssetResponse answer_asset_request(const AssetTable& table, std::string_view request_path) {
  for (const std::string& key : lookup_keys(asset_key_for_path(request_path))) {
    if (auto bytes = get_asset(table, key)) {
      std::string content_type{content_type_for(key, *bytes)};
      return {kStatusOk, std::move(content_type), std::move(*bytes)};
    }
  }
  return error_response();
}

std::function<AssetResponse(std::string_view)> asset_request_handler(const AssetTable& table) {
  return [&table](std::string_view request_path) {
    return answer_asset_request(table, request_path);
  };
}

}  // namespace platform::assets
