/*
 * Decides each top-level navigation: in-app URLs continue, and the rest go to the external opener
 * and are cancelled.
 */
#include "src/window/navigation.h"

#include "platform/url/url.h"
#include "src/window/in_app_url.h"
#include "src/window/open_externally.h"

namespace korvana {

bool on_navigation(const platform::AppHandle& app, const std::string& url) {
  const auto parsed = platform::url::Url::parse(url);
  if (!parsed || is_in_app_url(app, *parsed)) {
    return true;
  }
  open_externally(app, *parsed);
  return false;
}

}  // namespace korvana
