// Pages and a stand-in command dispatcher shared by the bridge tests.
#pragma once

#include <string>
#include <string_view>

#include "platform/ipc/page_call.h"

namespace bridge_test {

// Sets window.__bridgeAtStart to whether the bridge existed before the page's own scripts.
[[nodiscard]] std::string launcher_page();
inline constexpr std::string_view kLauncherUrl = "korvana-app://korvana.invalid/index.html";
// The workspace server's page that frames the launcher page instead of another origin's page.
inline constexpr std::string_view kFramedLauncherPath = "/frames-launcher";

// A workspace page holding a frame of `frame_url`; window.viaFrame({cmd, args}) makes the call
// inside that frame and gives {ok, v}. The launcher and frame pages answer such relayed calls.
[[nodiscard]] std::string workspace_page(const std::string& frame_url);
[[nodiscard]] std::string frame_page();

// The three commands with their arguments read as the shell's commands read them; other names
// are not handled.
[[nodiscard]] bool dispatch(platform::ipc::AdmittedCall call, const platform::ipc::Reply& reply);

// A local http server on 127.0.0.1 serving "/" (workspace_page framing frame_origin()),
// kFramedLauncherPath (workspace_page framing the launcher) and "/frame.html" (frame_page).
class LocalServer {
 public:
  LocalServer();
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  [[nodiscard]] bool listening() const { return !origin_.empty(); }
  [[nodiscard]] const std::string& origin() const { return origin_; }
  // The origin whose frame the workspace page holds.
  void set_frame_origin(std::string origin) { frame_origin_ = std::move(origin); }
  [[nodiscard]] const std::string& frame_origin() const { return frame_origin_; }

 private:
  void* server_ = nullptr;  // SoupServer, kept out of this header
  std::string origin_;
  std::string frame_origin_;
};

}  // namespace bridge_test
