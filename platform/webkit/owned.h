// Owning holders for WebKitGTK's boxed handles (GObjects use platform::glib::GObjectRef).
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

namespace platform::webkit {

// Deleter for UserScriptPtr: drops the reference the pointer holds when it is destroyed or reset.
struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const noexcept { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

// Deleter for UserContentFilterPtr, dropping its held reference the same way.
struct UserContentFilterUnref {
  void operator()(WebKitUserContentFilter* filter) const noexcept {
    webkit_user_content_filter_unref(filter);
  }
};
using UserContentFilterPtr = std::unique_ptr<WebKitUserContentFilter, UserContentFilterUnref>;

}  // namespace platform::webkit
