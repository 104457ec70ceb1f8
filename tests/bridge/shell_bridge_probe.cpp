// Runs the shell on its GTK runtime with the program's access tables: each window named on the
// command line opens a page that calls a fixed list of commands through the bridge (and, for the
// workspace page, the same list inside its frame of another origin), then reports the answers in
// its title. Prints "results LABEL JSON" per window and ends with status 0 once all reported.
//   shell_bridge_probe (grant|nogrant) LABEL=(launcher|workspace)...
#include <glib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/capabilities.h"
#include "manifest/permissions.h"
#include "pages.h"
#include "platform/app/app.h"
#include "probe_app.h"

namespace {

using probe::say;

constexpr guint kGiveUpSeconds = 120;
constexpr int kGaveUp = 3;
constexpr int kBadUsage = 2;
constexpr std::string_view kResultsPrefix = "results ";

// Runs after the page (and its frame) loaded; the answers go into the title.
constexpr const char* kRunner = R"(addEventListener('load', async () => {
  const calls = [
    ['get_launch', {}],
    ['set_workspace', {}],
    ['notify', { id: 1, title: 't', body: 'b' }],
    ['notify', { id: -1, title: 't', body: 'b' }],
    ['plugin:autostart|enable', {}],
    ['plugin:opener|open_url', { url: 'https://example.com/' }],
    ['no_such_command', {}],
  ];
  const run = async (invoke) => {
    const out = [];
    for (const [command, args] of calls) {
      try { out.push([true, await invoke(command, args)]); } catch (e) { out.push([false, e]); }
    }
    return out;
  };
  const page = await run((c, a) => window.__korvanaBridge.invoke(c, a));
  let frame = null;
  if (window.viaFrame) {
    frame = await run(async (c, a) => {
      const r = await window.viaFrame({ cmd: c, args: a });
      if (r.ok) return r.v;
      throw r.v;
    });
  }
  document.title = 'results ' + JSON.stringify({ start: window.__bridgeAtStart, page, frame });
});)";

platform::AssetResponse serve(std::string_view path) {
  return probe::serve_page(path, bridge_test::launcher_page());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return kBadUsage;
  const bool grant = std::string_view(argv[1]) == "grant";
  std::map<std::string, std::string> pages;  // label -> page kind
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto eq = arg.find('=');
    if (eq == std::string_view::npos) return kBadUsage;
    pages.emplace(std::string(arg.substr(0, eq)), std::string(arg.substr(eq + 1)));
  }

  // The servers live on the UI thread's main context, which the runtime's loop turns.
  auto workspace = std::make_shared<bridge_test::LocalServer>();
  auto other = std::make_shared<bridge_test::LocalServer>();
  if (!workspace->listening() || !other->listening()) return kGaveUp;
  workspace->set_frame_origin(other->origin());
  say("workspace " + workspace->origin());

  auto reported = std::make_shared<std::size_t>(0);
  platform::AppBuilder builder;
  builder.set_asset_handler(serve);
  builder.set_command_dispatcher([](platform::AppHandle, platform::Invoke& invoke) {
    return bridge_test::dispatch(
        {.command = invoke.command, .body = invoke.body, .window_label = invoke.window_label,
         .webview_label = invoke.webview_label},
        [responder = invoke.responder](bool ok, nlohmann::ordered_json value) mutable {
          if (ok) {
            responder.resolve(std::move(value));
          } else {
            responder.reject(std::move(value));
          }
        });
  });
  builder.set_setup([=](platform::AppHandle app) -> platform::Result<void> {
    if (grant) {
      if (auto added = app.add_runtime_capability(korvana::remote_workspace_capability(workspace->origin()));
          !added) {
        return added;
      }
    }
    for (const auto& [label, kind] : pages) {
      const platform::WebviewUrl url = kind == "launcher"
                                           ? platform::WebviewUrl{platform::AppPath{"index.html"}}
                                           : platform::WebviewUrl{platform::ExternalUrl{workspace->origin() + "/"}};
      const auto window =
          platform::WindowBuilder(label, url)
              .title("Bridge probe")
              .initialization_script(kRunner)
              .on_document_title_changed([app, reported, total = pages.size()](platform::Window w,
                                                                               const std::string& title) {
                if (!title.starts_with(kResultsPrefix)) return;
                say("results " + w.label() + " " + title.substr(kResultsPrefix.size()));
                if (++*reported == total) app.exit(0);
              });
      if (auto built = app.build_window(window); !built) return std::unexpected(built.error());
    }
    g_timeout_add_seconds(kGiveUpSeconds, [](gpointer) -> gboolean {
      say("gave up waiting for results");
      std::fflush(stdout);
      std::_Exit(kGaveUp);
    }, nullptr);
    return {};
  });

  platform::Context context;
  context.identifier = "com.korvana.bridgeprobe";
  context.permission_manifests = korvana::permission_manifests();
  auto table = korvana::static_access_table();
  if (!table) return kGaveUp;
  context.access_table = std::move(*table);
  return probe::run_on_gtk(std::move(builder), std::move(context), 0);
}
