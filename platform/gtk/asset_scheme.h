// The local asset origin on the WebKit context.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/app/runtime.h"

namespace platform::gtk {

// Registers kAssetScheme on `context` as secure and CORS-enabled, answered by `host`. The host
// must outlive the context.
void register_asset_scheme(WebKitWebContext* context, RuntimeHost& host);

}  // namespace platform::gtk
