// Drives the GTK runtime and prints what it saw, one fact per line, for test_gtk_runtime.py:
// without arguments, one window on the local asset origin; with "restart <marker>", a restart;
// with "events", the window events of one window.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/app.h"
#include "probe_app.h"

namespace {

using probe::say;

constexpr std::string_view kPage = R"(<!doctype html>
<meta charset="utf-8">
<title>loading</title>
<script>
document.title = 'context:' +
    [window.isSecureContext, typeof window.__probeInit, location.origin].join('|');
</script>)";

// Run in the page once it reported its context: the status of a path the handler does not
// hold, a header the handler sets on the page, and the origin the shell lets read the page.
constexpr const char* kFetchMissing =
    "Promise.all([fetch('/missing.js'), fetch('/index.html')]).then(([m, page]) => {"
    " document.title = 'missing:' + m.status + ' header:' + page.headers.get('x-probe') +"
    " ' allow:' + page.headers.get('access-control-allow-origin'); },"
    " e => { document.title = 'missing:error ' + e; });";

// The restart and events probes end through the runtime; a loop that returns is a failure.
constexpr int kLoopReturned = 1;

platform::AssetResponse serve(std::string_view path) {
  return probe::serve_page(path, kPage, {{"X-Probe", "yes"}});
}

// The probe ends once the page has finished loading and the fetch has been answered, in
// whichever order the engine reports them.
struct Progress {
  bool loaded = false;
  bool answered = false;
};

void end_when_done(const platform::AppHandle& app, const Progress& progress) {
  if (progress.loaded && progress.answered) {
    app.exit(0);
  }
}

std::string visibility(const platform::Window& window) {
  const auto visible = window.is_visible();
  return visible ? (*visible ? "true" : "false") : "error " + visible.error();
}

// Window operations as the system uses them; each line shows the state after the call.
void report_window_state(const platform::Window& window) {
  const auto url = window.url();
  say("url " + (url ? *url : "error " + url.error()));
  say("visible " + visibility(window));
  (void)window.hide();
  say("visible after hide " + visibility(window));
  (void)window.show();
  say("visible after show " + visibility(window));
}

void on_title(platform::AppHandle app, platform::Window window, const std::string& title,
              Progress& progress) {
  say("title " + title);
  if (title.starts_with("context:")) {
    (void)window.set_title("Probe window");
    report_window_state(window);
    say(window.eval(kFetchMissing) ? "eval ok" : "eval failed");
  } else if (title.starts_with("missing:")) {
    progress.answered = true;
    end_when_done(app, progress);
  }
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (std::size_t i = 1; i < args.size(); ++i) {
    text += (i > 1 ? " " : "") + args[i];
  }
  return text;
}

// "restart <marker>": the first start (no marker file yet) opens a window and restarts; the
// start that follows reports its arguments and exits with 0.
int restart_probe(const std::filesystem::path& marker) {
  platform::AppBuilder builder;
  builder.set_setup([marker](platform::AppHandle app) -> platform::Result<void> {
    if (std::filesystem::exists(marker)) {
      say("second start " + joined(app.arguments()));
      app.exit(0);
      return {};
    }
    std::ofstream(marker) << "started\n";
    say("first start " + joined(app.arguments()));
    auto window = app.build_window(
        platform::WindowBuilder("main", platform::ExternalUrl{"about:blank"}).title("Probe"));
    if (!window) {
      return std::unexpected(window.error());
    }
    app.restart();
    say("restart requested");
    return {};
  });
  platform::Context context;
  context.identifier = "com.korvana.probe";
  return probe::run_on_gtk(std::move(builder), std::move(context), kLoopReturned);
}

std::string describe(const platform::WindowEvent& event) {
  if (const auto* moved = std::get_if<platform::Moved>(&event)) {
    return "moved " + std::to_string(moved->x) + "," + std::to_string(moved->y);
  }
  if (const auto* resized = std::get_if<platform::Resized>(&event)) {
    return "resized " + std::to_string(resized->width) + "x" + std::to_string(resized->height);
  }
  if (const auto* focused = std::get_if<platform::Focused>(&event)) {
    return focused->focused ? "focused" : "unfocused";
  }
  return std::holds_alternative<platform::CloseRequested>(event) ? "close requested" : "destroyed";
}

// "events": prints every window event of one window until the close button ends it.
int events_probe() {
  platform::AppBuilder builder;
  builder.set_setup([](platform::AppHandle app) -> platform::Result<void> {
    auto window = app.build_window(
        platform::WindowBuilder("main", platform::ExternalUrl{"about:blank"})
            .title("Events probe")
            .inner_size(640, 480));
    if (!window) {
      return std::unexpected(window.error());
    }
    return {};
  });
  builder.add_window_event_handler([](platform::Window, platform::WindowEvent& event) {
    say(describe(event));
  });
  platform::Context context;
  context.identifier = "com.korvana.probe";
  return probe::run_on_gtk(std::move(builder), std::move(context), kLoopReturned);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  if (args.size() >= 3 && args[1] == "restart") {
    return restart_probe(args[2]);
  }
  if (args.size() >= 2 && args[1] == "events") {
    return events_probe();
  }
  platform::AppBuilder builder;
  builder.set_asset_handler(serve);
  builder.set_setup([](platform::AppHandle app) -> platform::Result<void> {
    auto progress = std::make_shared<Progress>();
    const auto window =
        platform::WindowBuilder("main", platform::AppPath{"index.html"})
            .title("Probe")
            .initialization_script("window.__probeInit = 1;")
            .on_page_load([app, progress](platform::Window w, const platform::PageLoad& load) {
              const bool finished = load.event == platform::PageLoadEvent::Finished;
              say(std::string("load ") + (finished ? "finished " : "started ") + load.url +
                  " in " + w.label());
              if (finished) {
                progress->loaded = true;
                end_when_done(app, *progress);
              }
            })
            .on_document_title_changed(
                [app, progress](platform::Window w, const std::string& title) {
                  on_title(app, w, title, *progress);
                });
    if (auto built = app.build_window(window); !built) {
      return std::unexpected(built.error());
    }
    return {};
  });
  platform::Context context;
  context.identifier = "com.korvana.probe";
  return probe::run_on_gtk(std::move(builder), std::move(context), 0);
}
