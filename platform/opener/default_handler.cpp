#include "platform/opener/default_handler.h"

#include "platform/glib/owned.h"

namespace platform::opener {

Result<void> launch_default_handler(const std::string& url, GAppLaunchContext* context) {
  GError* raw = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), context, &raw) != FALSE) {
    return {};
  }
  // The URL stays out of the text: it may carry a token in its query.
  const glib::GErrorPtr error(raw);
  return std::unexpected(std::string("the default handler could not be started: ") +
                         (error ? error->message : "unknown error"));
}

}  // namespace platform::opener
