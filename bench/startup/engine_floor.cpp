// The least a GTK 3 + WebKitGTK program does to show a page: one window, one web view, one load.
// The start-up benchmark runs it beside the shell as the engine's floor.
//
// Usage: engine_floor --policy never|default URL   loads URL with that hardware-acceleration policy
//        engine_floor --print-policy               prints the policy the shell would choose here
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string_view>

#include "platform/gtk/gl_renderer.h"

namespace {

// The shell's workspace window, so both paint the same area.
constexpr int kWidth = 1280;
constexpr int kHeight = 820;
constexpr int kUsage = 2;

int usage() {
  std::fputs("usage: engine_floor --policy never|default URL | engine_floor --print-policy\n",
             stderr);
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  if (argc == 2 && mode == "--print-policy") {
    const bool never = platform::gtk::decide_acceleration() == platform::gtk::Acceleration::never;
    std::puts(never ? "never" : "default");
    return 0;
  }
  if (argc != 4 || mode != "--policy") {
    return usage();
  }
  const std::string_view policy = argv[2];
  if (policy != "never" && policy != "default") {
    return usage();
  }
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  GtkWidget* view = webkit_web_view_new();
  if (policy == "never") {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[3]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
