#include "src/window/origin_script.h"

#include <nlohmann/json.hpp>

#include "src/scripts/notification_shim.h"

namespace korvana {

std::string replace_every(std::string_view text, std::string_view placeholder,
                          std::string_view value) {
  if (placeholder.empty()) {
    return std::string(text);
  }
  std::string result;
  result.reserve(text.size());
  std::size_t from = 0;
  for (auto found = text.find(placeholder); found != std::string_view::npos;
       found = text.find(placeholder, from)) {
    result.append(text.substr(from, found - from));
    result.append(value);
    from = found + placeholder.size();
  }
  result.append(text.substr(from));
  return result;
}

std::string shim_script_for(std::string_view origin) {
  // A JSON string is also a valid script string literal; escaping keeps an unexpected quote or
  // line break in the origin from ending the literal.
  const std::string literal = nlohmann::json(std::string(origin)).dump();
  return replace_every(notification_shim_script, kOriginPlaceholder, literal);
}

}  // namespace korvana
