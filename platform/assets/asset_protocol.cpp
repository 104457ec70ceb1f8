/*
 * Answers a request on the local asset origin. The path becomes a key, each lookup key is tried
 * through an AssetSource, and the first hit becomes a 200 response typed from that key and its
 * bytes. When nothing is found, a fixed plain-text 500 response is returned. The table overloads
 * wrap get_asset in a source that holds the table by reference.
 */
#include "platform/assets/asset_protocol.h"

#include <utility>

#include "platform/assets/asset_key.h"
#include "platform/assets/content_type.h"

namespace platform::assets {
namespace {

constexpr std::string_view kErrorContentType = "text/plain; charset=utf-8";
constexpr std::string_view kErrorText =
    "Korvana Workspace could not load this page from its own assets.";

AssetResponse error_response() {
  AssetResponse response;
  response.status = kHttpServerError;
  response.content_type = kErrorContentType;
  response.body.assign(kErrorText.begin(), kErrorText.end());
  return response;
}

}  // namespace

AssetResponse answer_asset_request(const AssetSource& lookup, std::string_view request_path) {
  // Calling an empty std::function would throw, so a missing source gives the 500 answer instead.
  if (!lookup) {
    return error_response();
  }
  // The last key is always the fallback, so a 500 only happens when even that yields no bytes.
  for (const std::string& key : lookup_keys(asset_key_for_path(request_path))) {
    if (auto bytes = lookup(key)) {
      AssetResponse response;
      response.status = kHttpOk;
      // The type is judged from the key that matched: a hit on "/docs.html" uses ".html", not the
      // requested path.
      response.content_type = content_type_for(key, *bytes);
      response.body = std::move(*bytes);
      return response;
    }
  }
  return error_response();
}

AssetResponse answer_asset_request(const AssetTable& table, std::string_view request_path) {
  return answer_asset_request(asset_source(table), request_path);
}

AssetSource asset_source(const AssetTable& table) {
  // Captures the table by reference, so the table must outlive the returned source.
  return [&table](std::string_view key) { return get_asset(table, key); };
}

AssetHandler asset_request_handler(const AssetTable& table) {
  return asset_request_handler(asset_source(table));
}

AssetHandler asset_request_handler(AssetSource lookup) {
  // The closure owns its source, so the handler can outlive the caller's copy.
  return [lookup = std::move(lookup)](std::string_view request_path) {
    return answer_asset_request(lookup, request_path);
  };
}

}  // namespace platform::assets
