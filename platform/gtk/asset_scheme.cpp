#include "platform/gtk/asset_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "platform/app/asset.h"
#include "platform/glib/owned.h"

namespace platform::gtk {

namespace {

AssetResponse answer(RuntimeHost& host, WebKitURISchemeRequest* request) {
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  const std::string expected_prefix = std::string(kAssetOrigin) + "/";
  // One origin only: other hosts of the scheme would be other origins.
  if (uri == nullptr || !std::string_view(uri).starts_with(expected_prefix)) {
    AssetResponse not_found;
    not_found.status = kHttpNotFound;
    return not_found;
  }
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  return host.on_asset_request(path == nullptr ? "/" : path);
}

void finish(WebKitURISchemeRequest* request, const AssetResponse& response) {
  const glib::GBytesPtr bytes(g_bytes_new(response.body.data(), response.body.size()));
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes.get()));
  auto stream =
      glib::GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));

  auto scheme_response =
      glib::GObjectRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(scheme_response.get(), static_cast<guint>(response.status),
                                        nullptr);
  if (!response.content_type.empty()) {
    webkit_uri_scheme_response_set_content_type(scheme_response.get(),
                                                response.content_type.c_str());
  }
  if (!response.headers.empty()) {
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(scheme_response.get(), headers);  // takes it
  }
  webkit_uri_scheme_request_finish_with_response(request, scheme_response.get());
}

void asset_request_cb(WebKitURISchemeRequest* request, gpointer user_data) noexcept {
  auto& host = *static_cast<RuntimeHost*>(user_data);
  try {
    finish(request, answer(host, request));
  } catch (...) {
    glib::GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "asset request failed"));
    webkit_uri_scheme_request_finish_error(request, error.get());
  }
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, RuntimeHost& host) {
  const std::string scheme(kAssetScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &asset_request_cb, &host,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace platform::gtk
