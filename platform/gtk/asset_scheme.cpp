/*
 * Serves the asset scheme on a WebKit context. Each request is checked against the single asset
 * origin and handed to the runtime host by its path. The host's response goes to the shared
 * scheme-response finisher. An exception while answering finishes the request with a generic GIO
 * error, so it never crosses into WebKit's C code.
 */
#include "platform/gtk/asset_scheme.h"

#include <string>

#include "platform/app/asset.h"
#include "platform/glib/owned.h"
#include "platform/webkit/scheme_response.h"

namespace platform::gtk {

namespace {

AssetResponse answer(RuntimeHost& host, WebKitURISchemeRequest* request) {
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  // The trailing slash keeps a URI whose host only begins with the origin's host from passing the
  // prefix test.
  const std::string expected_prefix = std::string(kAssetOrigin) + "/";
  // One origin only: other hosts of the scheme would be other origins.
  if (uri == nullptr || !std::string_view(uri).starts_with(expected_prefix)) {
    AssetResponse not_found;
    not_found.status = kHttpNotFound;
    return not_found;
  }
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  // A request with no path is asked for as the root "/".
  return host.on_asset_request(path == nullptr ? "/" : path);
}

void finish(WebKitURISchemeRequest* request, const AssetResponse& response) {
  webkit::finish_scheme_request(request, {.status = response.status,
                                          .content_type = response.content_type,
                                          .headers = response.headers,
                                          .body = response.body});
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
  // The host is the callback's data with no destroy notify, so the context never releases it and
  // the host must outlive the context.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &asset_request_cb, &host,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace platform::gtk
