// A handle to one window of the application, found by its label.
#pragma once

#include <string>

#include "platform/app/result.h"

namespace platform {

class AppHandle;

namespace detail {
class AppCore;
}

// Cheap to copy; operations on a window that no longer exists return an error.
class Window {
 public:
  Window(detail::AppCore* core, std::string label) : core_(core), label_(std::move(label)) {}

  [[nodiscard]] const std::string& label() const { return label_; }
  // The application the window belongs to.
  [[nodiscard]] AppHandle app() const;

  [[nodiscard]] Result<void> set_title(const std::string& title) const;
  [[nodiscard]] Result<void> show() const;
  [[nodiscard]] Result<void> hide() const;
  [[nodiscard]] Result<void> unminimize() const;
  // Iconifies the window; a hidden one shows iconified once shown.
  [[nodiscard]] Result<void> minimize() const;
  [[nodiscard]] Result<void> set_focus() const;
  // Runs a script in the main frame; the result is not reported.
  [[nodiscard]] Result<void> eval(const std::string& script) const;
  [[nodiscard]] Result<void> navigate(const std::string& url) const;
  [[nodiscard]] Result<std::string> url() const;
  [[nodiscard]] Result<bool> is_visible() const;
  // Whether the window has the input focus.
  [[nodiscard]] Result<bool> is_focused() const;
  // The informational kind: the window's urgency hint, unless it is the focused window; the hint
  // is cleared when the window gets the focus.
  [[nodiscard]] Result<void> request_user_attention() const;
  // Asks the window to close, as its close button does: window-event handlers may prevent it.
  [[nodiscard]] Result<void> close() const;

 private:
  detail::AppCore* core_;
  std::string label_;
};

}  // namespace platform
