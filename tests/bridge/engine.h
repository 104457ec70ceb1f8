// A real WebKitGTK engine for tests: its own Xvfb and home, a web context with the bridge, the
// local asset scheme, two local http servers and web views with labels.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "pages.h"
#include "platform/acl/access_control.h"
#include "platform/testing/temp_folder.h"

namespace bridge_test {

inline constexpr std::string_view kAssetScheme = "korvana-app";
// Waiting for a window or a page: generous, only a bound against hanging.
inline constexpr std::chrono::seconds kWait{60};

// The answer the page saw: fulfilled (true) or rejected (false), with its value as JSON text.
struct PageAnswer {
  bool ok = false;
  std::string value;
};

class Engine {
 public:
  // Starts Xvfb, GTK, the web context and the servers; a failure is reported by `error()`.
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] const std::string& workspace_origin() const { return workspace_server_->origin(); }

  // The access tables page calls are checked against from now on.
  void use_access(platform::acl::AccessControl* access) { access_ = access; }

  // A web view labelled `label` (window and web view) that has loaded `url`.
  [[nodiscard]] std::expected<WebKitWebView*, std::string> open(const std::string& label, const std::string& url);
  void close(WebKitWebView* view);

  // Runs `body` (an async function body with `cmd` and `argsText` in scope) in the main frame.
  [[nodiscard]] std::expected<std::string, std::string> run(WebKitWebView* view, const std::string& body,
                                                            const std::string& cmd, const std::string& args_text);

 private:
  bool start_xvfb();
  bool start_servers();

  // Where the engine keeps what GLib, GTK and WebKit write for a user; first, so it goes last.
  platform::testing::TempFolder home_{"korvana-bridge"};
  std::string error_;
  pid_t xvfb_ = -1;
  struct ContextUnref {
    void operator()(WebKitWebContext* context) const { g_object_unref(context); }
  };
  std::unique_ptr<WebKitWebContext, ContextUnref> context_;
  std::unique_ptr<LocalServer> workspace_server_;
  std::unique_ptr<LocalServer> other_server_;
  platform::acl::AccessControl* access_ = nullptr;
  std::map<WebKitWebView*, std::string> labels_;
  std::map<WebKitWebView*, GtkWidget*> windows_;
};

}  // namespace bridge_test
