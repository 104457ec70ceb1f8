// Opens one window of the shell on its GTK runtime whose page asks the engine for permissions,
// once clicked, and prints, one line each, what the window's permission handler was asked and
// what the page saw, for test_permission_engine.py. Ends with status 0 once the page reported.
//   permission_probe (answer|default)
// "answer": notifications and microphone/camera allowed, geolocation denied; "default": every
// request left to the engine.
#include <string>
#include <string_view>

#include "platform/app/app.h"
#include "probe_app.h"

namespace {

using probe::say;

constexpr int kBadUsage = 2;
constexpr int kFailed = 1;
constexpr std::string_view kReadyTitle = "ready";
constexpr std::string_view kDonePrefix = "done ";

// The engine asks for notification permission only on a user's gesture, so the page asks once
// the window is clicked, each request in turn; geolocation with a bound, so that an engine
// without a location source still reports. The engine finds no capture device under Xvfb and
// refuses user media before asking, so user media is left to the unit tests.
constexpr std::string_view kPage = R"(<!doctype html>
<meta charset="utf-8">
<title>ready</title>
<style>html, body { margin: 0; width: 100%; height: 100%; }</style>
<body>
<script>
document.body.addEventListener('click', async () => {
  const out = [];
  try {
    const answer = await Notification.requestPermission();
    out.push('notification=' + answer + '/' + Notification.permission);
  } catch (e) { out.push('notification=error:' + e.name); }
  out.push('geolocation=' + await new Promise(resolve => navigator.geolocation.getCurrentPosition(
      () => resolve('position'), e => resolve('error:' + e.code), { timeout: 10000 })));
  document.title = 'done ' + out.join(' ');
}, { once: true });
</script>
</body>)";

platform::AssetResponse serve(std::string_view path) { return probe::serve_page(path, kPage); }

platform::PermissionAnswer answer_for(platform::PermissionKind kind) {
  namespace kinds = platform::permission_kind;
  switch (kind) {
    case kinds::kNotifications:
    case kinds::kMicrophone:
    case kinds::kCamera:
      return platform::PermissionAnswer::Allow;
    case kinds::kGeolocation:
      return platform::PermissionAnswer::Deny;
    default:
      return platform::PermissionAnswer::Default;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return kBadUsage;
  const bool answer = std::string_view(argv[1]) == "answer";
  platform::AppBuilder builder;
  builder.set_asset_handler(serve);
  builder.set_setup([answer](platform::AppHandle app) -> platform::Result<void> {
    const auto window =
        platform::WindowBuilder("main", platform::AppPath{"index.html"})
            .title("Permission probe")
            .on_permission_request([answer](platform::Window w, platform::PermissionKind kind) {
              say("asked " + std::to_string(kind) + " in " + w.label());
              return answer ? answer_for(kind) : platform::PermissionAnswer::Default;
            })
            .on_document_title_changed([app](platform::Window, const std::string& title) {
              if (title == kReadyTitle) {
                say("page ready");
              } else if (title.starts_with(kDonePrefix)) {
                say("page " + title.substr(kDonePrefix.size()));
                app.exit(0);
              }
            });
    if (auto built = app.build_window(window); !built) {
      return std::unexpected(built.error());
    }
    return {};
  });
  platform::Context context;
  context.identifier = "com.korvana.permissionprobe";
  return probe::run_on_gtk(std::move(builder), std::move(context), kFailed);
}
