#include "src/app/handlers.h"

#include "src/app/lifecycle.h"

namespace korvana {

namespace {

// The launcher page replaces this once it is served.
constexpr const char* kFirstPage = "about:blank";
constexpr double kInnerWidth = 1280;
constexpr double kInnerHeight = 820;
constexpr double kMinInnerWidth = 400;
constexpr double kMinInnerHeight = 500;

}  // namespace

bool dispatch_command(platform::AppHandle /*app*/, platform::Invoke& /*invoke*/) { return false; }

platform::Result<void> setup_app(platform::AppHandle app) {
  const auto builder =
      platform::WindowBuilder(std::string(kMainLabel), platform::ExternalUrl{kFirstPage})
          .title(std::string(kProductName))
          .inner_size(kInnerWidth, kInnerHeight)
          .min_inner_size(kMinInnerWidth, kMinInnerHeight);
  auto window = app.build_window(builder);
  if (!window) {
    return std::unexpected(window.error());
  }
  return {};
}

void on_window_event(platform::Window /*window*/, platform::WindowEvent& /*event*/) {}

void on_second_instance(platform::AppHandle /*app*/, const std::vector<std::string>& /*args*/,
                        const std::string& /*cwd*/) {}

}  // namespace korvana
