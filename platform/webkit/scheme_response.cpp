/*
 * Turns a SchemeResponse into a WebKit URI-scheme response. The body is copied into GBytes and
 * wrapped in a memory input stream of known length. Status, an optional content type and optional
 * headers are set before the request is finished.
 */
#include "platform/webkit/scheme_response.h"

#include <libsoup/soup.h>

#include "platform/glib/owned.h"

namespace platform::webkit {

void finish_scheme_request(WebKitURISchemeRequest* request, const SchemeResponse& response) {
  // g_bytes_new copies the span, so the caller's body need not outlive this call.
  const glib::GBytesPtr bytes(g_bytes_new(response.body.data(), response.body.size()));
  const auto stream =
      glib::GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  const auto answer = glib::GObjectRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
  webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
  if (!response.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(answer.get(), response.content_type.c_str());
  }
  if (!response.headers.empty()) {
    // Headers are built only when there are any, so an empty list leaves the response's headers
    // unset.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
  }
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

}  // namespace platform::webkit
