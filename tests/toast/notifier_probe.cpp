// Drives the desktop notifier for test_desktop_notifier.py: one command a line on stdin, one
// fact a line on stdout.
//   show    shows "probe N" (N counts from 1); says "shown N" or "error N <text>" when the server
//           answers (or fails to); a click on it says "clicked N"
//   kept    says "kept <how many are kept>"
//   quit    ends the probe
#include <glib.h>

#include <cstdio>
#include <string>

#include "platform/glib/owned.h"
#include "platform/toast/freedesktop/desktop_notifier.h"
#include "probe_app.h"

namespace {

using probe::say;

constexpr const char* kAppId = "com.example.notifierprobe";

struct Probe {
  platform::toast::freedesktop::DesktopNotifier notifier;
  GMainLoop* loop = nullptr;
  int shown = 0;

  void run(const std::string& command) {
    if (command == "show") {
      const int number = ++shown;
      notifier.show(
          platform::toast::Toast{
              .app_id = kAppId,
              .title = "probe " + std::to_string(number),
              .body = "body",
              .on_click = [number] { say("clicked " + std::to_string(number)); },
          },
          [number](const platform::Result<void>& result) {
            say(result ? "shown " + std::to_string(number)
                       : "error " + std::to_string(number) + " " + result.error());
          });
    } else if (command == "kept") {
      say("kept " + std::to_string(notifier.kept()));
    } else if (command == "quit") {
      g_main_loop_quit(loop);
    } else {
      say("unknown " + command);
    }
  }
};

gboolean command_cb(GIOChannel* channel, GIOCondition, gpointer data) noexcept {
  auto& probe = *static_cast<Probe*>(data);
  gchar* raw = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &raw, &length, nullptr, nullptr);
  const platform::glib::GCharsPtr line(raw);
  if (status != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(probe.loop);
    return G_SOURCE_REMOVE;
  }
  std::string command(line.get(), length);
  while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) {
    command.pop_back();
  }
  probe.run(command);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  Probe probe;
  const platform::glib::GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  probe.loop = loop.get();
  GIOChannel* input = g_io_channel_unix_new(fileno(stdin));
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &command_cb, &probe);
  g_io_channel_unref(input);
  say("ready");
  g_main_loop_run(loop.get());
  return 0;
}
