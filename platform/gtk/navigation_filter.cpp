/*
 * Turns a set of URL patterns into a compiled WebKit content rule list and attaches it to web
 * views, compiling each distinct rule text only once. apply builds the JSON with top_level_rules
 * and looks it up in a map keyed by that text; the map is shared through a shared_ptr with the
 * store's async callbacks. A new entry first tries to load a list stored under a digest-based
 * identifier, and loaded_cb falls back to compiling it with a save. Views that ask while a list is
 * pending wait in its entry, and finish attaches the result to each of them and reports the
 * outcome.
 */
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

// A view that asked for a list still being loaded or compiled; the strong reference keeps the view
// alive until finish attaches the list to it.
struct Waiter {
  GObjectRef<WebKitWebView> view;
  std::function<void(bool)> on_done;
};

// One entry per distinct rule text, in one of three states: compiled set, failed set, or neither
// while the store works. Only the last state has waiters. A failed entry stays in the map, so
// later apply calls with the same rules get false at once and are not compiled again.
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

// by_rules is keyed by the full JSON text, so two pattern vectors that produce the same text share
// one list; std::less<> lets lookups take string-like keys without building a std::string.
struct NavigationFilters::Lists {
  GObjectRef<WebKitUserContentFilterStore> store;
  std::map<std::string, List, std::less<>> by_rules;
};

namespace {

// Allocated per store request and passed as the callback's user data. The shared_ptr keeps the map
// alive for the callbacks even if the NavigationFilters is gone, and rules is the key that finds
// the List again.
struct Compiling {
  std::shared_ptr<NavigationFilters::Lists> lists;
  std::string rules;
};

// Settles one pending list with the filter, or with null plus the error. The waiters are swapped
// out before the loop, so an on_done that calls apply for the same rules sees the settled state
// instead of appending to the vector being walked.
void finish(const Compiling& compiling, webkit::UserContentFilterPtr filter,
            const GError* error) {
  List& list = compiling.lists->by_rules.at(compiling.rules);
  if (filter == nullptr) {
    std::fprintf(stderr, "the navigation rules could not be compiled: %s\n",
                 error != nullptr ? error->message : "unknown error");
    list.failed = true;
  }
  list.compiled = std::move(filter);
  for (Waiter& waiter : std::exchange(list.waiting, {})) {
    if (list.compiled) {
      add_to(waiter.view.get(), list.compiled.get());
    }
    // A waiter gets true only when its view has just been given the filter.
    waiter.on_done(!list.failed);
  }
}

void saved_cb(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  guard_callback("a navigation rule list", [&] {
    // Takes back ownership of what apply allocated, so it is freed when the lambda returns.
    const std::unique_ptr<Compiling> compiling(static_cast<Compiling*>(data));
    GError* raw_error = nullptr;
    webkit::UserContentFilterPtr filter(webkit_user_content_filter_store_save_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &raw_error));
    // Freed after finish has read its message.
    const glib::GErrorPtr error(raw_error);
    finish(*compiling, std::move(filter), error.get());
  });
}

// A list compiled by an earlier start is read back; otherwise (none stored, or one an older
// engine wrote) it is compiled, which takes far longer.
void loaded_cb(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  guard_callback("a navigation rule list", [&] {
    // Owned here until the request is handed to save, so it is freed here or reaches saved_cb,
    // never both.
    std::unique_ptr<Compiling> compiling(static_cast<Compiling*>(data));
    auto* store = WEBKIT_USER_CONTENT_FILTER_STORE(source);
    GError* raw_error = nullptr;
    webkit::UserContentFilterPtr filter(
        webkit_user_content_filter_store_load_finish(store, result, &raw_error));
    const glib::GErrorPtr error(raw_error);
    // The load error is not reported: any failure to read a stored list just leads to compiling.
    if (filter != nullptr) {
      finish(*compiling, std::move(filter), nullptr);
      return;
    }
    // The identifier comes from the List, so the save writes under the same name the load looked
    // for and a later start finds it.
    const List& list = compiling->lists->by_rules.at(compiling->rules);
    const glib::GBytesPtr rules(g_bytes_new(compiling->rules.data(), compiling->rules.size()));
    webkit_user_content_filter_store_save(store, list.identifier.c_str(), rules.get(), nullptr,
                                          &saved_cb, compiling.release());
  });
}

// The store's name for a list: its rules' digest, so a later start finds it compiled.
std::string identifier_for(const std::string& rules) {
  // The same rule text always gives the same name: "top-level-" followed by the 64 hex digits of
  // its SHA-256 digest.
  const glib::GCharsPtr digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, rules.c_str(),
                                                            static_cast<gssize>(rules.size())));
  return "top-level-" + std::string(digest.get());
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
  // nlohmann keeps object keys sorted, so equal patterns always give equal text, and with it the
  // same map key and digest.
  return rules.dump();
}

NavigationFilters::NavigationFilters(std::filesystem::path store_dir)
    : lists_(std::make_shared<Lists>()) {
  // adopt takes over the reference the constructor call returns.
  lists_->store = GObjectRef<WebKitUserContentFilterStore>::adopt(
      webkit_user_content_filter_store_new(store_dir.c_str()));
}

void NavigationFilters::apply(WebKitWebView* view, const std::vector<std::string>& patterns,
                              std::function<void(bool in_place)> on_done) {
  // The full rule text is both the map key and the input to the digest.
  std::string rules = top_level_rules(patterns);
  const auto found = lists_->by_rules.find(rules);
  // An entry exists: answer from its state, or join the waiters of a list still pending.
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
  List list{.identifier = identifier_for(rules), .compiled = nullptr, .failed = false,
            .waiting = {}};
  // The caller is the first waiter, so its on_done runs from finish like that of anyone who asks
  // later.
  list.waiting.push_back({GObjectRef<WebKitWebView>::retain(view), std::move(on_done)});
  // Copied now because the emplace below moves from list's members.
  const std::string identifier = list.identifier;
  // Inserted before the load starts, so the at() in loaded_cb and finish finds it.
  lists_->by_rules.emplace(rules, std::move(list));
  // The callback owns the Compiling from here; rules is moved into it only after find and emplace
  // are done with it.
  webkit_user_content_filter_store_load(lists_->store.get(), identifier.c_str(), nullptr,
                                        &loaded_cb, new Compiling{lists_, std::move(rules)});
}

}  // namespace platform::gtk
