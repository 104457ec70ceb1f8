#include "src/window/in_app_url.h"

#include <string>

#include "platform/app/asset.h"
#include "src/app/app_state.h"
#include "src/window/same_origin.h"

namespace korvana {

namespace {

bool is_local_page(const platform::url::Url& url) {
  const std::string& scheme = url.scheme();
  if (scheme == "http") {
    return url.has_host() && url.hostname() == platform::kAssetHost;
  }
  return scheme == "blob" || scheme == "about" || scheme == platform::kAssetScheme;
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

}  // namespace

bool is_in_app_url(const platform::url::Url& url, const std::optional<Workspace>& workspace) {
  if (is_local_page(url)) {
    return true;
  }
  if (!workspace) {
    return false;
  }
  return is_same_origin(workspace->origin, url) || is_extra_host(url, *workspace);
}

bool is_in_app_url(const platform::AppHandle& app, const platform::url::Url& url) {
  if (is_local_page(url)) {
    return true;
  }
  auto active = app.state<AppState>().active_workspace.lock();
  return is_in_app_url(url, *active);
}

}  // namespace korvana
