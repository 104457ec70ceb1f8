/*
 * Forwards each Window operation to the core's runtime along with the window's label, by which the
 * runtime finds the window. Window keeps no window state of its own: every Result, errors
 * included, comes back from the runtime unchanged. core_ is a raw pointer dereferenced on each
 * call, so the core must outlive every Window copy.
 */
#include "platform/app/window.h"

#include "platform/app/app_core.h"

namespace platform {

// The AppHandle is built from the same core pointer, with no lookup.
AppHandle Window::app() const { return AppHandle(core_); }

Result<void> Window::set_title(const std::string& title) const {
  return core_->runtime().set_title(label_, title);
}
Result<void> Window::show() const { return core_->runtime().show(label_); }
Result<void> Window::hide() const { return core_->runtime().hide(label_); }
Result<void> Window::unminimize() const { return core_->runtime().unminimize(label_); }
Result<void> Window::minimize() const { return core_->runtime().minimize(label_); }
Result<void> Window::set_focus() const { return core_->runtime().set_focus(label_); }
Result<void> Window::eval(const std::string& script) const {
  return core_->runtime().eval(label_, script);
}
Result<void> Window::navigate(const std::string& url) const {
  return core_->runtime().navigate(label_, url);
}
Result<std::string> Window::url() const { return core_->runtime().url(label_); }
Result<bool> Window::is_visible() const { return core_->runtime().is_visible(label_); }
Result<bool> Window::is_focused() const { return core_->runtime().is_focused(label_); }
Result<void> Window::request_user_attention() const {
  return core_->runtime().request_user_attention(label_);
}
Result<void> Window::close() const { return core_->runtime().close(label_); }

}  // namespace platform
