#include "src/app/main_window.h"

#include <string>

#include "platform/app/asset.h"
#include "platform/app/fatal.h"
#include "src/app/lifecycle.h"
#include "src/setup/setup_app.h"

namespace korvana {

platform::url::Url launcher_url(std::string_view query) {
  auto url = platform::url::Url::parse(platform::asset_url(kLauncherPage));
  if (!url) {
    platform::fatal("valid url");
  }
  if (!query.empty()) {
    url->set_search(query);
  }
  return std::move(*url);
}

std::optional<platform::Window> show_main_window(const platform::AppHandle& app) {
  auto window = app.get_window(std::string(kMainLabel));
  if (!window) {
    return std::nullopt;
  }
  // Each step is a convenience; one that fails does not keep the next from being tried.
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
  return window;
}

}  // namespace korvana
