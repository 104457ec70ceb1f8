#include "src/window/page_load.h"

#include "platform/url/url.h"
#include "src/app/app_state.h"
#include "src/window/same_origin.h"

namespace korvana {

void on_page_load(const platform::AppHandle& app, bool is_main, const platform::PageLoad& load) {
  if (!is_main || load.event != platform::PageLoadEvent::Started) {
    return;
  }
  const auto url = platform::url::Url::parse(load.url);
  if (!url) {
    return;
  }
  AppState& state = app.state<AppState>();
  bool on_workspace = false;
  {
    auto active = state.active_workspace.lock();
    on_workspace = active->has_value() && is_same_origin((*active)->origin, *url);
  }
  state.main_on_workspace = on_workspace;
}

}  // namespace korvana
