// Answers a request of a custom URI scheme registered on a WebKit context.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform::webkit {

struct SchemeResponse {
  int status = 0;
  std::string content_type;  // empty: the engine judges the type from the content
  std::vector<std::pair<std::string, std::string>> headers;
  std::span<const std::uint8_t> body;
};

// Finishes `request` with `response`; the body is copied.
void finish_scheme_request(WebKitURISchemeRequest* request, const SchemeResponse& response);

}  // namespace platform::webkit
