#include "src/window/in_app_url.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "platform/app/asset.h"
#include "src/app/app_state.h"
#include "src/window/same_origin.h"

namespace korvana {

namespace {

constexpr std::string_view kAboutScheme = "about";
constexpr std::string_view kBlobScheme = "blob";
// In-app whatever the rest of the URL says.
constexpr std::array<std::string_view, 2> kAlwaysInAppSchemes = {kAboutScheme,
                                                                 platform::kAssetScheme};

bool is_always_in_app(const std::string& scheme) {
  for (const std::string_view in_app : kAlwaysInAppSchemes) {
    if (scheme == in_app) {
      return true;
    }
  }
  return false;
}

bool is_local_page(const platform::url::Url& url) {
  if (url.scheme() == "http") {
    return url.has_host() && url.hostname() == platform::kAssetHost;
  }
  return is_always_in_app(url.scheme());
}

// The URL's host as a workspace names an extra host: the host, and ":" with the port when the URL
// has one (never 443 for https, which the parser leaves out).
std::string host_key(const platform::url::Url& url) {
  std::string key = url.hostname();
  if (const auto port = url.port_number()) {
    key += ":" + std::to_string(*port);
  }
  return key;
}

bool is_extra_host(const platform::url::Url& url, const Workspace& workspace) {
  if (url.scheme() != "https" || !url.has_host()) {
    return false;
  }
  const std::string key = host_key(url);
  return key == workspace.authHost || key == workspace.officeHost;
}

// The patterns below: a literal text, and what a serialised URL may hold between "//" and its host.
std::string literal(std::string_view text) {
  constexpr std::string_view kSpecial = "\\^$.*+?()[]{}|";
  std::string escaped;
  for (const char c : text) {
    if (kSpecial.find(c) != std::string_view::npos) {
      escaped += '\\';
    }
    escaped += c;
  }
  return escaped;
}
constexpr std::string_view kUserInfo = "([^/?#@]*@)?";

// A serialised origin of a special scheme, followed by the URL's path.
std::optional<std::string> origin_pattern(const std::string& origin) {
  const auto parsed = platform::url::Url::parse(origin);
  const std::size_t separator = origin.find("://");
  if (!parsed || parsed->origin() != origin || separator == std::string::npos) {
    return std::nullopt;  // never equal to a URL's origin: matches nothing
  }
  return "^" + literal(origin.substr(0, separator)) + "://" + std::string(kUserInfo) +
         literal(origin.substr(separator + 3)) + "/";
}

// An extra host as an https URL names it, when a URL's host key can equal it at all.
std::optional<std::string> extra_host_pattern(const std::optional<std::string>& host) {
  if (!host) {
    return std::nullopt;
  }
  const auto parsed = platform::url::Url::parse("https://" + *host + "/");
  if (!parsed || host_key(*parsed) != *host) {
    return std::nullopt;
  }
  return "^https://" + std::string(kUserInfo) + literal(*host) + "/";
}

}  // namespace

std::vector<std::string> in_app_url_patterns(const std::optional<Workspace>& workspace) {
  // First the origins a blob may belong to: the local pages and the workspace's.
  std::vector<std::string> patterns = {
      "^" + literal(platform::kAssetScheme) + ":",
      "^http://" + std::string(kUserInfo) + literal(platform::kAssetHost) + "(:[0-9]+)?/",
  };
  if (workspace) {
    for (auto pattern :
         {origin_pattern(workspace->origin), extra_host_pattern(workspace->authHost),
          extra_host_pattern(workspace->officeHost)}) {
      if (pattern) {
        patterns.push_back(std::move(*pattern));
      }
    }
  }
  // A blob of each: the same pattern after "blob:".
  const std::size_t origins = patterns.size();
  for (std::size_t i = 0; i < origins; ++i) {
    patterns.push_back("^" + literal(kBlobScheme) + ":" + patterns[i].substr(1));
  }
  patterns.push_back("^" + literal(kAboutScheme) + ":");
  return patterns;
}

bool is_workspace_url(const platform::url::Url& url, const std::optional<Workspace>& workspace) {
  return workspace && (is_same_origin(workspace->origin, url) || is_extra_host(url, *workspace));
}

bool is_workspace_url(const platform::AppHandle& app, const platform::url::Url& url) {
  auto active = app.state<AppState>().active_workspace.lock();
  return is_workspace_url(url, *active);
}

namespace {

// A blob: URL belongs to the origin of the URL inside it (the URL Standard reads its origin so).
// A frame of another site makes blobs of its own origin, so only blobs of an in-app origin are
// in-app. The inner URL must be written as the parser writes it, as every blob URL the engine
// makes is, so that a text matcher of the serialised URL can agree.
std::optional<platform::url::Url> blob_inner_url(const platform::url::Url& blob) {
  const std::string path = blob.pathname();
  auto inner = platform::url::Url::parse(path);
  if (!inner || inner->href() != path || inner->scheme() == kBlobScheme ||
      inner->scheme() == kAboutScheme) {
    return std::nullopt;
  }
  return std::move(*inner);
}

template <typename IsWorkspaceUrl>
bool is_in_app(const platform::url::Url& url, const IsWorkspaceUrl& is_workspace) {
  if (url.scheme() == kBlobScheme) {
    const auto inner = blob_inner_url(url);
    return inner && (is_local_page(*inner) || is_workspace(*inner));
  }
  return is_local_page(url) || is_workspace(url);
}

}  // namespace

bool is_in_app_url(const platform::url::Url& url, const std::optional<Workspace>& workspace) {
  return is_in_app(url, [&](const platform::url::Url& u) { return is_workspace_url(u, workspace); });
}

bool is_in_app_url(const platform::AppHandle& app, const platform::url::Url& url) {
  return is_in_app(url, [&](const platform::url::Url& u) { return is_workspace_url(app, u); });
}

}  // namespace korvana
