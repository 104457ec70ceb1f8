#include "src/window/new_window.h"

#include "platform/app/fatal.h"
#include "platform/url/url.h"
#include "src/app/app_state.h"
#include "src/window/in_app_url.h"
#include "src/window/open_externally.h"
#include "src/window/workspace_window.h"

namespace korvana {

namespace {

constexpr const char* kBlankPage = "about:blank";

platform::NewWindowResponse open_popup(const platform::AppHandle& app,
                                       const platform::NewWindowFeatures& features) {
  const std::uint32_t number = app.state<AppState>().popup_counter.fetch_add(1) + 1;
  const auto blank = platform::url::Url::parse(kBlankPage);
  if (!blank) {
    platform::fatal("valid url");
  }
  platform::WindowBuilder builder =
      build_workspace_window(app, popup_label(number), platform::ExternalUrl{blank->href()});
  if (features.size) {
    builder.inner_size(features.size->width, features.size->height);
  }
  if (features.position) {
    builder.position(features.position->x, features.position->y);
  }
  builder.opener(features.opener);
  auto window = app.build_window(builder);
  if (!window) {
    return platform::NewWindowDeny{};
  }
  return platform::NewWindowCreate{*window};
}

}  // namespace

std::string popup_label(std::uint32_t number) { return "w" + std::to_string(number); }

platform::NewWindowResponse on_new_window(const platform::AppHandle& app, const std::string& url,
                                          const platform::NewWindowFeatures& features) {
  const auto parsed = platform::url::Url::parse(url);
  if (!parsed || parsed->scheme() == "about" || parsed->scheme() == "blob") {
    return platform::NewWindowDeny{};
  }
  if (!is_in_app_url(app, *parsed)) {
    open_externally(app, *parsed);
    return platform::NewWindowDeny{};
  }
  return open_popup(app, features);
}

}  // namespace korvana
