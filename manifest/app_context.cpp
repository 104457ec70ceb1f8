#include "manifest/app_context.h"

#include <string>
#include <utility>

#include "icons/embedded_icons.h"
#include "manifest/app_config.h"
#include "manifest/capabilities.h"
#include "manifest/permissions.h"
#include "manifest/window_icon.h"
#include "platform/app/fatal.h"
#include "platform/app/semver.h"

namespace korvana {

namespace {

// No system icon-size metric exists here; 0 selects the fallback.
constexpr int kNoSystemIconMetric = 0;

constexpr std::uint32_t kDiskImageWidth = 660;
constexpr std::uint32_t kDiskImageHeight = 400;
constexpr std::uint32_t kDiskImageAppX = 180;
constexpr std::uint32_t kDiskImageAppY = 170;
constexpr std::uint32_t kDiskImageLinkX = 480;
constexpr std::uint32_t kDiskImageLinkY = 170;
constexpr std::uint32_t kMinimumAndroidSdk = 24;

platform::SemVer parsed_version() {
  auto version = platform::parse_semver(config::kVersion);
  if (!version) {
    platform::fatal("invalid version '" + std::string(config::kVersion) + "': " + version.error());
  }
  return *version;
}

platform::PackagingValues packaging_values() {
  return platform::PackagingValues{
      .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                       "icons/icon.icns", "icons/icon.ico"},
      .rpm_release = "1",
      .minimum_macos_version = "10.13",
      .minimum_ios_version = "15.0",
      .disk_image = {kDiskImageWidth, kDiskImageHeight, kDiskImageAppX, kDiskImageAppY,
                     kDiskImageLinkX, kDiskImageLinkY},
      .minimum_android_sdk = kMinimumAndroidSdk,
  };
}

}  // namespace

nlohmann::json deep_link_configuration() {
  return nlohmann::json{{"desktop", {{"schemes", nlohmann::json::array({config::kDeepLinkScheme})}}}};
}

platform::Context generate_context(platform::AssetSource assets) {
  platform::Context context;
  context.product_name = config::kProductName;
  context.executable_name = config::kExecutableName;
  context.version = config::kVersion;
  context.identifier = config::kIdentifier;
  context.capabilities = {std::string(config::kLauncherCapability)};
  context.plugins.emplace(config::kDeepLinkFacility, deep_link_configuration());
  context.frontend_dist = config::kFrontendDist;
  context.package_info = platform::PackageInfo{
      .name = std::string(config::kProductName),
      .version = parsed_version(),
      .authors = "",
      .description = std::string(config::kPackageDescription),
      .crate_name = std::string(config::kPackageName),
  };
  context.default_window_icon =
      load_window_icon(icons::window_icon_images(), icon_size_from_metric(kNoSystemIconMetric));
  context.assets = std::move(assets);
  context.packaging = packaging_values();
  context.permission_manifests = permission_manifests();
  auto access_table = static_access_table();
  if (!access_table) {
    platform::fatal("access table: " + access_table.error());
  }
  context.access_table = std::move(*access_table);
  return context;
}

}  // namespace korvana
