// The application context: the build-time configuration the shell is built with.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/acl/access_table.h"
#include "platform/acl/manifest.h"
#include "platform/app/asset.h"
#include "platform/app/image.h"
#include "platform/app/semver.h"

namespace platform {

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string crate_name;  // the package name of the build
};

struct DiskImageLayout {
  std::uint32_t window_width = 0;
  std::uint32_t window_height = 0;
  std::uint32_t app_x = 0;
  std::uint32_t app_y = 0;
  std::uint32_t applications_link_x = 0;
  std::uint32_t applications_link_y = 0;
};

// Values describing the packaged program; nothing reads them at run time.
struct PackagingValues {
  std::vector<std::string> bundle_icons;
  std::string rpm_release;
  std::string minimum_macos_version;
  std::string minimum_ios_version;
  DiskImageLayout disk_image;
  std::uint32_t minimum_android_sdk = 0;
};

struct Context {
  std::string product_name;
  std::string executable_name;
  std::string version;
  std::string identifier;  // reverse-domain name; names the app's folders and bus objects
  std::vector<std::string> capabilities;  // references, by identifier, to static capabilities
  std::map<std::string, nlohmann::json> plugins;  // facility name -> its configuration
  std::string frontend_dist;
  PackageInfo package_info;
  std::optional<Image> default_window_icon;
  AssetSource assets;  // the one asset source of the application
  PackagingValues packaging;
  acl::ManifestTable permission_manifests;  // the application's own and the facilities'
  acl::AccessTable access_table;            // resolved from `capabilities` at build time
};

}  // namespace platform
