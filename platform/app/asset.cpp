#include "platform/app/asset.h"

#include <utility>

namespace platform {

std::string asset_url(std::string_view app_path) {
  std::string url(kAssetOrigin);
  if (!app_path.starts_with('/')) {
    url.push_back('/');
  }
  url.append(app_path);
  return url;
}

AssetHandler asset_handler_from(AssetSource source) {
  return [source = std::move(source)](std::string_view path) {
    AssetResponse response;
    auto bytes = source ? source(path) : std::nullopt;
    if (!bytes) {
      response.status = kHttpNotFound;
      return response;
    }
    response.body = std::move(*bytes);
    return response;
  };
}

}  // namespace platform
