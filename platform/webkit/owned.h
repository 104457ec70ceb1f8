// Owning holders for WebKitGTK's boxed handles (GObjects use platform::glib::GObjectRef).
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

namespace platform::webkit {

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const noexcept { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

}  // namespace platform::webkit
