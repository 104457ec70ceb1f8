/*
 * Serves the "notify" command. The caller is checked, then the id, title and body are read, and a
 * toast is built and handed to the platform facility. The answer is not given here but from the
 * facility's callback, which holds its own copy of the responder.
 */
#include "src/commands/notify.h"

#include <cstdint>
#include <utility>

#include "platform/ipc/args.h"
#include "platform/toast/toast.h"
#include "platform/toast/toast_text.h"
#include "src/commands/command_names.h"
#include "src/notifications/toast_activated.h"

namespace korvana {

namespace {

struct NotifyArgs {
  std::uint32_t id = 0;
  std::string title;
  std::string body;
};

// Reads the arguments in order and stops at the first error, so a call missing both "id" and
// "title" is rejected with the "id" error.
std::expected<NotifyArgs, std::string> read_args(const platform::ipc::Body& args) {
  namespace ipc = platform::ipc;
  auto id = ipc::read_required<std::uint32_t>(args, kNotifyCommand, "id");
  if (!id) {
    return std::unexpected(id.error());
  }
  auto title = ipc::read_required<std::string>(args, kNotifyCommand, "title");
  if (!title) {
    return std::unexpected(title.error());
  }
  auto body = ipc::read_required<std::string>(args, kNotifyCommand, "body");
  if (!body) {
    return std::unexpected(body.error());
  }
  return NotifyArgs{.id = *id, .title = std::move(*title), .body = std::move(*body)};
}

// Every window of the shell holds one web view carrying the window's own label.
bool is_webview_window(const platform::AppHandle& app, const platform::Invoke& invoke) {
  return invoke.webview_label == invoke.window_label &&
         app.get_window(invoke.window_label).has_value();
}

}  // namespace

void notify(const platform::AppHandle& app, const platform::Invoke& invoke) {
  platform::Responder responder = invoke.responder;  // shares the one answer with `invoke`
  if (!is_webview_window(app, invoke)) {
    responder.reject(std::string(kNotCallerWindowError));
    return;
  }
  auto args = read_args(invoke.body);
  if (!args) {
    responder.reject(args.error());
    return;
  }
  // The click callback captures copies of the handle, the window label and the page's id, because
  // it can run after this call and `invoke` are gone.
  platform::toast::Toast toast{
      .app_id = app.identifier(),
      .title = platform::toast::cut_to_code_points(args->title, platform::toast::kTitleLimit),
      .body = platform::toast::cut_to_code_points(args->body, platform::toast::kBodyLimit),
      .on_click = [app, label = invoke.window_label, id = args->id] {
        on_toast_activated(app, label, id);
      },
  };
  platform::toast::show_toast(app, std::move(toast),
                              [responder](platform::Result<void> shown) mutable {
                                // Only a shown notification resolves with null; a failure passes
                                // the facility's error text to the page, whose shim then fires
                                // "error".
                                if (shown) {
                                  responder.resolve(nullptr);
                                } else {
                                  responder.reject(shown.error());
                                }
                              });
}

}  // namespace korvana
