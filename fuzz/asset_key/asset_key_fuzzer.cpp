// A request path of the local asset origin. Whatever the page asks for, the key is a table key:
// absolute, valid UTF-8, segments split at "/" only (no backslash, no empty segment).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/assets/asset_key.h"
#include "platform/url/utf8.h"

namespace {

bool is_table_key(std::string_view key) {
  if (key == "/") {
    return true;
  }
  return key.starts_with('/') && !key.ends_with('/') && key.find("//") == std::string_view::npos &&
         key.find('\\') == std::string_view::npos && platform::url::detail::is_valid_utf8(key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const std::string key = platform::assets::asset_key_for_path(path);
  if (!is_table_key(key)) {
    std::abort();
  }
  for (const std::string& tried : platform::assets::lookup_keys(key)) {
    if (!tried.starts_with('/')) {
      std::abort();
    }
  }
  return 0;
}
