// The application's fixed configuration values.
#pragma once

#include <string_view>

namespace korvana::config {

inline constexpr std::string_view kProductName = "Korvana Workspace";
inline constexpr std::string_view kExecutableName = "korvana-workspace";
inline constexpr std::string_view kVersion = "0.1.0";
inline constexpr std::string_view kIdentifier = "com.korvana.workspace";
inline constexpr std::string_view kDeepLinkScheme = "korvana";
inline constexpr std::string_view kDeepLinkFacility = "deep-link";
inline constexpr std::string_view kLauncherCapability = "local-launcher";
inline constexpr std::string_view kFrontendDist = "../../launcher";

inline constexpr std::string_view kPackageDescription = "Korvana Workspace desktop app";
inline constexpr std::string_view kPackageName = "korvana-desktop";

}  // namespace korvana::config
