/*
 * Helpers shared by the probe programs. say prints a line and flushes it, so a process reading the
 * probe's output sees each line as soon as it is written. serve_page answers only "/index.html"
 * with the given page and headers. run_on_gtk builds the app on the GTK runtime, runs its loop and
 * returns the caller's status once the loop ends.
 */
#include "probe_app.h"

#include <cstdio>

#include "platform/gtk/gtk_runtime.h"

namespace probe {

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

platform::AssetResponse serve_page(std::string_view path, std::string_view page,
                                   std::vector<std::pair<std::string, std::string>> headers) {
  platform::AssetResponse response;
  // Only the exact key "/index.html" is served; any other path gets a not-found status with an
  // empty body.
  if (path != "/index.html") {
    response.status = platform::kHttpNotFound;
    return response;
  }
  response.content_type = "text/html";
  response.headers = std::move(headers);
  response.body.assign(page.begin(), page.end());
  return response;
}

int run_on_gtk(platform::AppBuilder builder, platform::Context context, int status_after_loop) {
  auto app = std::move(builder).build(std::move(context), platform::gtk::make_runtime());
  if (!app) {
    say("build failed: " + app.error());
    // A failed build is reported and returns kBuildFailed without running the loop.
    return kBuildFailed;
  }
  app->run();
  return status_after_loop;
}

}  // namespace probe
