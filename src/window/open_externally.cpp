#include "src/window/open_externally.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/opener/opener.h"

namespace korvana {

namespace {

constexpr std::array<std::string_view, 4> kExternalSchemes = {"tel", "http", "https", "mailto"};

}  // namespace

bool opens_externally(const platform::url::Url& url) {
  return std::ranges::find(kExternalSchemes, url.scheme()) != kExternalSchemes.end();
}

void open_externally(const platform::AppHandle& app, const platform::url::Url& url) {
  if (opens_externally(url)) {
    (void)platform::opener::open_with_system(app, url.href());
  }
}

}  // namespace korvana
