// A page bridge request as any page can shape it: the path (command target), the Origin the
// engine reports, the top-level address and the body. Every request is answered exactly once,
// and only the program's own pages reach a command: the launcher's two on the local origin in
// "main", "notify" on the workspace origin.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/capabilities.h"
#include "manifest/permissions.h"
#include "platform/acl/access_control.h"
#include "platform/app/asset.h"
#include "platform/ipc/page_call.h"
#include "platform/url/url.h"

namespace {

constexpr std::string_view kWorkspaceOrigin = "https://workspace.example";

std::unique_ptr<platform::acl::AccessControl> make_access() {
  auto table = korvana::static_access_table();
  if (!table) {
    std::abort();
  }
  auto access = std::make_unique<platform::acl::AccessControl>(
      korvana::permission_manifests(), std::move(*table),
      platform::acl::LocalOrigin{.scheme = std::string(platform::kAssetScheme),
                                 .host = std::string(platform::kAssetHost)});
  if (!access->add_runtime_capability(korvana::remote_workspace_capability(kWorkspaceOrigin))) {
    std::abort();
  }
  return access;
}

// The next field up to a line feed; the last field takes the rest.
std::string_view take_field(std::string_view& rest) {
  const auto end = rest.find('\n');
  const std::string_view field = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return field;
}

// The reported Origin is read as a URL, as the check reads it (so surrounding C0 controls and
// spaces do not matter).
bool may_reach(const std::string& command, const platform::ipc::BridgeRequest& request) {
  const auto origin = platform::url::Url::parse(request.origin);
  if (!origin) {
    return false;
  }
  if (command == "notify") {
    return origin->origin() == kWorkspaceOrigin;
  }
  return (command == "get_launch" || command == "set_workspace") &&
         origin->scheme() == platform::kAssetScheme && origin->host() == platform::kAssetHost &&
         request.window_label == "main";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<platform::acl::AccessControl> access = make_access();

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view path = take_field(rest);
  const std::string_view origin = take_field(rest);
  const std::string_view top_level = take_field(rest);
  const std::string_view window = take_field(rest);
  platform::ipc::BridgeRequest request{
      .method = "POST",
      .path = std::string(path),
      .origin = std::string(origin),
      .window_label = std::string(window),
      .webview_label = std::string(window),
      .body = std::vector<std::uint8_t>(rest.begin(), rest.end()),
      .top_level_url = top_level.empty() ? std::nullopt : std::optional<std::string>(top_level),
  };

  int answers = 0;
  platform::ipc::handle_bridge_request(
      *access, request,
      [&request](platform::ipc::AdmittedCall call, const platform::ipc::Reply& reply) {
        if (!may_reach(call.command, request)) {
          std::abort();
        }
        reply(true, nullptr);
        reply(true, nullptr);  // a second answer must never reach the page
        return true;
      },
      [&answers](bool, const nlohmann::ordered_json&) { ++answers; });
  if (answers != 1) {
    std::abort();
  }
  return 0;
}
