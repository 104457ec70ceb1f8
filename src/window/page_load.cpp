#include "src/window/page_load.h"

#include "platform/url/url.h"
#include "src/app/app_state.h"
#include "src/app/main_window.h"
#include "src/window/in_app_url.h"
#include "src/window/same_origin.h"

namespace korvana {

namespace {

void track_workspace_page(const platform::AppHandle& app, const platform::url::Url& url) {
  AppState& state = app.state<AppState>();
  bool on_workspace = false;
  {
    auto active = state.active_workspace.lock();
    on_workspace = active->has_value() && is_same_origin((*active)->origin, url);
  }
  state.main_on_workspace = on_workspace;
}

// Without this the window would keep the engine's error page, or a page that never comes, with
// no way back. Only a workspace page failing over the network means it cannot be reached: the
// launcher's own page is left alone, so a launcher that fails cannot loop, and any other failure
// (a URL the engine cannot load for its scheme, among others) leaves the page where it was.
void leave_failed_page(const platform::AppHandle& app, const platform::Window& window,
                       const platform::url::Url& url) {
  const bool network = url.scheme() == "http" || url.scheme() == "https";
  if (!network || !is_workspace_url(app, url)) {
    return;
  }
  (void)window.navigate(launcher_url(kOfflineQuery).href());
}

}  // namespace

void on_page_load(const platform::AppHandle& app, const platform::Window& window, bool is_main,
                  const platform::PageLoad& load) {
  if (!is_main || load.event == platform::PageLoadEvent::Finished) {
    return;
  }
  // A page has committed, or a load failed and the shown page stays: that page reads the record.
  app.state<AppState>().launcher_reload_pending = false;
  const auto url = platform::url::Url::parse(load.url);
  if (!url) {
    return;
  }
  if (load.event == platform::PageLoadEvent::Started) {
    track_workspace_page(app, *url);
  } else {
    leave_failed_page(app, window, *url);
  }
}

}  // namespace korvana
