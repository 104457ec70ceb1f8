// Failed top-level loads of one web view: the engine's failures and loads that never commit.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace platform::gtk {

struct LoadWatch {
  // A top-level load not committed this long after it started is stopped and counts as failed,
  // as is, a second after, one whose main resource failed and that neither commits nor fails.
  // With a limit the engine shows no error page of its own: the callee decides what to show.
  std::optional<std::chrono::milliseconds> commit_limit;
  // Called with the URI of the page the failed load was for, where its request went (a redirect
  // the engine refused to follow reports the page that redirected), from the main loop, once the
  // engine has finished with the failure, so the callee may load another page.
  std::function<void(const std::string& uri)> on_failed;
};

// Reports `view`'s failed top-level loads to `watch` for as long as the view lives. Cancelled
// loads are not failures: replaced by another load, stopped, or ended by a policy decision (a
// refused navigation, a download).
void watch_loads(WebKitWebView* view, LoadWatch watch);

}  // namespace platform::gtk
