// What a window with its web view is built from.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/app/permission.h"
#include "platform/app/window.h"

namespace platform {

// A path of the app's own assets ("index.html"), served on the local asset origin.
struct AppPath {
  std::string path;
};
// An absolute URL, loaded as given.
struct ExternalUrl {
  std::string url;
};
using WebviewUrl = std::variant<AppPath, ExternalUrl>;

// Logical (device-independent) pixels.
struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};
struct LogicalPosition {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

// Started: the top-level document committed (its first bytes are shown). Finished: it loaded.
// Failed: the engine could not load it (network error, refused, reset, unshowable answer) or it
// did not commit within the window's load time limit; a load cancelled (replaced by another,
// stopped, refused by the navigation handler, turned into a download) is no failure.
enum class PageLoadEvent { Started, Finished, Failed };
struct PageLoad {
  std::string url;  // the URL of the top-level document as the engine reports it
  PageLoadEvent event = PageLoadEvent::Started;
};

// A page's request for a new window. Position and size are there only when the engine reports
// them with the request; an engine that reports them later applies them itself to the window
// created for the request (WebKitGTK does, when the new page is ready to show).
struct NewWindowFeatures {
  std::optional<LogicalPosition> position;
  std::optional<LogicalSize> size;
  std::string opener;  // the label of the window whose page asked
};
struct NewWindowDeny {};
// The window built for the request, with WindowBuilder::opener: the engine loads the requested
// URL into it.
struct NewWindowCreate {
  Window window;
};
using NewWindowResponse = std::variant<NewWindowDeny, NewWindowCreate>;

// Handlers run on the UI thread; every slot may be empty.
struct WindowHandlers {
  // A top-level navigation of the main frame; false cancels it. Asked for the URLs that
  // WindowOptions::top_level_patterns leave out.
  std::function<bool(const std::string& url)> on_navigation;
  std::function<NewWindowResponse(const std::string& url, const NewWindowFeatures& features)>
      on_new_window;
  std::function<void(Window window, const PageLoad& load)> on_page_load;
  std::function<void(Window window, const std::string& title)> on_document_title_changed;
  std::function<PermissionAnswer(Window window, PermissionKind kind)> on_permission_request;
};

// The plain values of a window; the runtime builds from these.
struct WindowOptions {
  std::string label;
  WebviewUrl url = AppPath{"index.html"};
  std::string title;
  std::optional<LogicalSize> inner_size;
  std::optional<LogicalSize> min_inner_size;
  std::optional<LogicalPosition> position;
  bool visible = true;
  std::vector<std::string> initialization_scripts;  // main frame only, before page scripts
  // The window whose page asked for this one: the new web view shares its session and is that
  // page's window.opener.
  std::optional<std::string> opener;
  // A top-level load that has not committed within this time is stopped and reported as
  // Failed; none: loads take as long as the engine lets them. A window with a limit handles its
  // failed loads itself: the engine shows no error page in it.
  std::optional<std::chrono::milliseconds> load_time_limit;
  // The top-level documents the window may load: regular expressions matched case-sensitively
  // from the start of the serialised URL (no "|", no counted repetition). Any other top-level
  // load is stopped before its request leaves and put to on_navigation; frames load freely.
  // None: top-level navigations are not checked.
  std::optional<std::vector<std::string>> top_level_patterns;
};

class WindowBuilder {
 public:
  WindowBuilder(std::string label, WebviewUrl url) {
    options_.label = std::move(label);
    options_.url = std::move(url);
  }

  WindowBuilder& title(std::string value) { options_.title = std::move(value); return *this; }
  WindowBuilder& inner_size(double width, double height) {
    options_.inner_size = LogicalSize{width, height};
    return *this;
  }
  WindowBuilder& min_inner_size(double width, double height) {
    options_.min_inner_size = LogicalSize{width, height};
    return *this;
  }
  WindowBuilder& position(double x, double y) {
    options_.position = LogicalPosition{x, y};
    return *this;
  }
  WindowBuilder& visible(bool value) { options_.visible = value; return *this; }
  WindowBuilder& initialization_script(std::string script) {
    options_.initialization_scripts.push_back(std::move(script));
    return *this;
  }
  WindowBuilder& opener(std::string label) {
    options_.opener = std::move(label);
    return *this;
  }
  WindowBuilder& load_time_limit(std::chrono::milliseconds limit) {
    options_.load_time_limit = limit;
    return *this;
  }

  WindowBuilder& top_level_patterns(std::vector<std::string> patterns) {
    options_.top_level_patterns = std::move(patterns);
    return *this;
  }

  WindowBuilder& on_navigation(decltype(WindowHandlers::on_navigation) handler) {
    handlers_.on_navigation = std::move(handler);
    return *this;
  }
  WindowBuilder& on_new_window(decltype(WindowHandlers::on_new_window) handler) {
    handlers_.on_new_window = std::move(handler);
    return *this;
  }
  WindowBuilder& on_page_load(decltype(WindowHandlers::on_page_load) handler) {
    handlers_.on_page_load = std::move(handler);
    return *this;
  }
  WindowBuilder& on_document_title_changed(
      decltype(WindowHandlers::on_document_title_changed) handler) {
    handlers_.on_document_title_changed = std::move(handler);
    return *this;
  }
  WindowBuilder& on_permission_request(decltype(WindowHandlers::on_permission_request) handler) {
    handlers_.on_permission_request = std::move(handler);
    return *this;
  }

  [[nodiscard]] const WindowOptions& options() const { return options_; }
  [[nodiscard]] const WindowHandlers& handlers() const { return handlers_; }

 private:
  WindowOptions options_;
  WindowHandlers handlers_;
};

}  // namespace platform
