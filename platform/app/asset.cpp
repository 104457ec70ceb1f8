/*
 * Joins app paths onto the asset origin, adding a slash only where missing.
 */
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

}  // namespace platform
