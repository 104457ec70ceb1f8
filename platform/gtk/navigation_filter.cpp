#include "platform/gtk/navigation_filter.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "platform/glib/owned.h"
#include "platform/gtk/callback_guard.h"
#include "platform/webkit/owned.h"

namespace platform::gtk {

using glib::GObjectRef;

namespace {

struct Waiter {
  GObjectRef<WebKitWebView> view;
  std::function<void(bool)> on_done;
};

struct List {
  std::string identifier;                 // its name in the store
  webkit::UserContentFilterPtr compiled;  // null while compiling, or when it failed
  bool failed = false;
  std::vector<Waiter> waiting;
};

void add_to(WebKitWebView* view, WebKitUserContentFilter* filter) {
  webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(view), filter);
}

}  // namespace

struct NavigationFilters::Lists {
  GObjectRef<WebKitUserContentFilterStore> store;
  std::map<std::string, List, std::less<>> by_rules;
};

namespace {

struct Compiling {
  std::shared_ptr<NavigationFilters::Lists> lists;
  std::string rules;
};

void saved_cb(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  guard_callback("a navigation rule list", [&] {
    const std::unique_ptr<Compiling> compiling(static_cast<Compiling*>(data));
    GError* raw_error = nullptr;
    webkit::UserContentFilterPtr filter(webkit_user_content_filter_store_save_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &raw_error));
    const glib::GErrorPtr error(raw_error);
    List& list = compiling->lists->by_rules.at(compiling->rules);
    if (filter == nullptr) {
      std::fprintf(stderr, "the navigation rules could not be compiled: %s\n",
                   error ? error->message : "unknown error");
      list.failed = true;
    }
    list.compiled = std::move(filter);
    for (Waiter& waiter : std::exchange(list.waiting, {})) {
      if (list.compiled) {
        add_to(waiter.view.get(), list.compiled.get());
      }
      waiter.on_done(!list.failed);
    }
  });
}

}  // namespace

std::string top_level_rules(const std::vector<std::string>& patterns) {
  auto rules = nlohmann::json::array();
  rules.push_back({{"trigger",
                    {{"url-filter", ".*"},
                     {"resource-type", nlohmann::json::array({"document"})},
                     {"load-context", nlohmann::json::array({"top-frame"})}}},
                   {"action", {{"type", "block"}}}});
  for (const std::string& pattern : patterns) {
    rules.push_back(
        {{"trigger", {{"url-filter", pattern}, {"url-filter-is-case-sensitive", true}}},
         {"action", {{"type", "ignore-previous-rules"}}}});
  }
  return rules.dump();
}

NavigationFilters::NavigationFilters(std::filesystem::path store_dir)
    : lists_(std::make_shared<Lists>()) {
  lists_->store = GObjectRef<WebKitUserContentFilterStore>::adopt(
      webkit_user_content_filter_store_new(store_dir.c_str()));
}

void NavigationFilters::apply(WebKitWebView* view, const std::vector<std::string>& patterns,
                              std::function<void(bool in_place)> on_done) {
  std::string rules = top_level_rules(patterns);
  const auto found = lists_->by_rules.find(rules);
  if (found != lists_->by_rules.end()) {
    List& list = found->second;
    if (list.compiled) {
      add_to(view, list.compiled.get());
      on_done(true);
    } else if (list.failed) {
      on_done(false);
    } else {
      list.waiting.push_back({GObjectRef<WebKitWebView>::retain(view), std::move(on_done)});
    }
    return;
  }
  // Named by its place among this process's lists, so a later start overwrites, not adds.
  List list{.identifier = "top-level-" + std::to_string(lists_->by_rules.size()),
            .compiled = nullptr,
            .failed = false,
            .waiting = {}};
  list.waiting.push_back({GObjectRef<WebKitWebView>::retain(view), std::move(on_done)});
  const std::string identifier = list.identifier;
  lists_->by_rules.emplace(rules, std::move(list));
  const glib::GBytesPtr source(g_bytes_new(rules.data(), rules.size()));
  webkit_user_content_filter_store_save(lists_->store.get(), identifier.c_str(), source.get(),
                                        nullptr, &saved_cb,
                                        new Compiling{lists_, std::move(rules)});
}

}  // namespace platform::gtk
