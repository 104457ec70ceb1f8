#include "src/window/same_origin.h"

namespace korvana {

bool is_same_origin(std::string_view origin, const platform::url::Url& url) {
  return url.origin() == origin;
}

}  // namespace korvana
