// The local asset origin: a custom URI scheme of the shell's own, answered from the program.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Pages of the app are served on korvana-app://korvana.invalid/<path>; the scheme is registered
// secure and CORS-enabled, so the origin "korvana-app://korvana.invalid" is a secure context. The
// host is under the reserved ".invalid" domain (RFC 2606): no network service answers to it, so
// an http URL on it never reaches a real server ("localhost" would be any local web server).
inline constexpr std::string_view kAssetScheme = "korvana-app";
inline constexpr std::string_view kAssetHost = "korvana.invalid";
inline constexpr std::string_view kAssetOrigin = "korvana-app://korvana.invalid";

// Every web view of the shell is given the asset origin as the one origin that may read the
// asset origin's answers across origins; a workspace page may not.
inline constexpr std::string_view kAllowOriginHeader = "Access-Control-Allow-Origin";

inline constexpr int kHttpOk = 200;
inline constexpr int kHttpNotFound = 404;

struct AssetResponse {
  int status = kHttpOk;
  std::string content_type;  // empty: the engine judges the type from the content
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;
};

// Answers one request of the asset origin. `path` is the URL's path, starting with "/",
// without query or fragment (for korvana-app://korvana.invalid/index.html?setup=1 it is
// "/index.html").
using AssetHandler = std::function<AssetResponse(std::string_view path)>;

// The compiled-in files: the bytes for a path ("/index.html"), none when absent.
using AssetSource = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view path)>;

// The asset URL of an app path: "index.html" and "/index.html?x" both live under kAssetOrigin.
[[nodiscard]] std::string asset_url(std::string_view app_path);

}  // namespace platform
