/*
 * Plays the platform runtime in tests. TestRuntime answers each runtime call from the state of a
 * shared TestControl and records the call there, while TestControl plays the desktop, delivering
 * window, page, tray and input events to the RuntimeHost stored by initialize. run_loop calls the
 * host's on_loop_ready, then runs the queued steps in order until one of them requests a stop.
 * Flags such as fail_spawn or failing_operation make chosen calls fail, and trace records the
 * order of the main calls. page_call, asset_request, destroy_window and run_loop use the host
 * without checking for it, so initialize must come first.
 */
#include "platform/testing/test_runtime.h"

#include <poll.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include <cstdint>
#include <type_traits>
#include <utility>

namespace platform::testing {

KnownFolders fresh_folders(const std::filesystem::path& home) {
  // The config, data and cache folders lie under home/home and are not made here; only
  // home/runtime is created. home must already exist, since create_directory makes no parents.
  KnownFolders folders{home / "home" / ".config", home / "home" / ".local" / "share",
                       home / "home" / ".cache", home / "runtime"};
  // Made as the session manager makes it; throws where it cannot be, as the folder does.
  std::filesystem::create_directory(folders.runtime_dir);
  // Replacing the mode leaves exactly owner read, write and search (0700), whatever the umask
  // gave, even on a runtime folder that already existed.
  std::filesystem::permissions(folders.runtime_dir, std::filesystem::perms::owner_all);
  return folders;
}

// Follows a desktop's close. The host first gets CloseRequested and may set prevented to keep the
// window; otherwise the window is destroyed. An unknown label, or no host, is ignored.
void TestControl::close_window(const std::string& label) {
  if (host_ == nullptr || !windows.contains(label)) {
    return;
  }
  // The event is handed over by reference, so the host's answer is read back from this same
  // variant.
  WindowEvent event = CloseRequested{};
  host_->on_window_event(label, event);
  if (std::get<CloseRequested>(event).prevented) {
    return;
  }
  destroy_window(label);
}

// The window leaves windows before the host hears Destroyed, so from the handler it is already
// gone.
void TestControl::destroy_window(const std::string& label) {
  windows.erase(label);
  WindowEvent event = Destroyed{};
  host_->on_window_event(label, event);
}

void TestControl::window_event(const std::string& label, WindowEvent event) {
  if (host_ != nullptr && windows.contains(label)) {
    host_->on_window_event(label, event);
  }
}

// Only known windows count. The url is stored before the host is told, so a url() call from the
// handler already returns the new address.
void TestControl::page_load(const std::string& label, const std::string& url,
                            PageLoadEvent event) {
  if (host_ == nullptr || !windows.contains(label)) {
    return;
  }
  windows.find(label)->second.url = url;
  host_->on_page_load(label, PageLoad{url, event});
}

void TestControl::title_changed(const std::string& label, const std::string& title) {
  if (host_ != nullptr && windows.contains(label)) {
    host_->on_title_changed(label, title);
  }
}

// Without a host every navigation is allowed; otherwise the host's answer decides.
bool TestControl::navigation(const std::string& label, const std::string& url) {
  return host_ == nullptr || host_->on_navigation(label, url);
}

NewWindowResponse TestControl::new_window(const std::string& label, const std::string& url,
                                          NewWindowFeatures features) {
  // An unknown window, or no host, is denied outright.
  if (host_ == nullptr || !windows.contains(label)) {
    return NewWindowDeny{};
  }
  // The opener is always the asking window, whatever the caller put in features.
  features.opener = label;
  return host_->on_new_window(label, url, features);
}

PermissionAnswer TestControl::permission_request(const std::string& label, PermissionKind kind) {
  if (host_ == nullptr || !windows.contains(label)) {
    return PermissionAnswer::Default;
  }
  return host_->on_permission_request(label, kind);
}

AssetResponse TestControl::asset_request(std::string_view path) {
  return host_->on_asset_request(path);
}

// Looks only at the top level of the tray's menu and gives the first check item with that id, or
// null for an unknown tray or item.
tray::CheckItem* TestControl::find_check_item(std::string_view tray_id,
                                             std::string_view item_id) {
  const auto icon = tray_icons.find(tray_id);
  if (icon == tray_icons.end()) {
    return nullptr;
  }
  for (tray::MenuEntry& entry : icon->second.options.menu) {
    auto* item = std::get_if<tray::CheckItem>(&entry);
    if (item != nullptr && item->id == item_id) {
      return item;
    }
  }
  return nullptr;
}

std::optional<bool> TestControl::check_mark(std::string_view tray_id,
                                            std::string_view item_id) const {
  // find_check_item changes nothing, so casting away const lets both methods share the lookup.
  const tray::CheckItem* item =
      const_cast<TestControl*>(this)->find_check_item(tray_id, item_id);
  return item == nullptr ? std::nullopt : std::optional(item->checked);
}

// A click on a check item flips its mark before the host hears of it. The host is told of a click
// on any id in a known tray, even one not in the menu.
void TestControl::tray_menu_click(const std::string& tray_id, const std::string& item_id) {
  if (host_ == nullptr || !tray_icons.contains(tray_id)) {
    return;
  }
  if (tray::CheckItem* item = find_check_item(tray_id, item_id); item != nullptr) {
    item->checked = !item->checked;
  }
  host_->on_tray_menu_event(tray_id, item_id);
}

void TestControl::tray_icon_event(const std::string& tray_id, const tray::IconEvent& event) {
  if (host_ != nullptr && tray_icons.contains(tray_id)) {
    host_->on_tray_icon_event(tray_id, event);
  }
}

void TestControl::tray_host_changed(tray::HostState state) {
  // The state is recorded even without a host, so tray_host_state reflects it later.
  tray_host = state;
  if (host_ != nullptr) {
    host_->on_tray_host_changed(state);
  }
}

// Gives the answer only when the host answered before on_page_call returned; otherwise the result
// is nullopt. A later answer is still stored in the shared value, but the caller never sees it.
std::optional<std::pair<bool, nlohmann::ordered_json>> TestControl::page_call(
    ipc::BridgeRequest request) {
  // Shared, so that an answer given after this returns lands somewhere alive.
  auto answer = std::make_shared<std::optional<std::pair<bool, nlohmann::ordered_json>>>();
  host_->on_page_call(std::move(request), [answer](bool ok, nlohmann::ordered_json value) {
    answer->emplace(ok, std::move(value));
  });
  return *answer;
}

// Polls every watched descriptor once, waiting at most wait. A timeout or a poll error gives
// false. Each ready watch's handler then runs once, and a handler that returns false ends its
// watch.
bool TestControl::service_watches(std::chrono::milliseconds wait) {
  std::vector<pollfd> polled;
  for (const Watch& watch : watches_) {
    polled.push_back(pollfd{.fd = watch.fd, .events = POLLIN, .revents = 0});
  }
  // With no watches, poll only sleeps for the wait and returns 0, so the result is false.
  if (::poll(polled.data(), polled.size(), static_cast<int>(wait.count())) <= 0) {
    return false;
  }
  // Ready watches are remembered by id, not by index, because handlers may reorder or shrink
  // watches_ during the walk.
  std::vector<WatchId> ready;
  for (std::size_t i = 0; i < polled.size(); ++i) {
    if (polled[i].revents != 0) {
      ready.push_back(watches_[i].id);
    }
  }
  // A handler may add or end watches, its own included.
  for (const WatchId id : ready) {
    const auto found = std::ranges::find(watches_, id, &Watch::id);
    if (found == watches_.end()) {
      continue;
    }
    // The handler is copied so that it stays alive even if it, or the erase below, removes the
    // stored watch while it runs.
    auto handler = found->on_input;
    if (!handler()) {
      // The removal is by id, so it finds the watch even after the handler's own changes moved it.
      std::erase_if(watches_, [id](const Watch& watch) { return watch.id == id; });
    }
  }
  return !ready.empty();
}

std::vector<int> TestControl::watched_fds() const {
  std::vector<int> fds;
  for (const Watch& watch : watches_) {
    fds.push_back(watch.fd);
  }
  return fds;
}

namespace {

// Runs `change` on a found window and gives its result; passes the lookup error on.
template <class F>
auto apply(Result<TestWindow*> window, F change) -> Result<decltype(change(nullptr))> {
  if (!window) {
    return std::unexpected(window.error());
  }
  // The change's return type picks the branch: a change that returns nothing gives Result<void>,
  // one that returns a value gives that value.
  if constexpr (std::is_void_v<decltype(change(nullptr))>) {
    change(*window);
    return {};
  } else {
    return change(*window);
  }
}

}  // namespace

TestRuntime::TestRuntime(std::shared_ptr<TestControl> control) : control_(std::move(control)) {}

const std::vector<std::string>& TestRuntime::arguments() const { return control_->arguments; }

const std::optional<std::filesystem::path>& TestRuntime::executable_path() const {
  return control_->executable_path;
}

Result<KnownFolders> TestRuntime::known_folders() const { return control_->folders; }

// Only the config and the host are recorded. The host is not owned and must outlive the loop and
// every event sent to it.
Result<void> TestRuntime::initialize(const RuntimeConfig& config, RuntimeHost& host) {
  control_->config = config;
  control_->host_ = &host;
  control_->trace.emplace_back("runtime-initialize");
  return {};
}

// steps is read by index with its size checked on every pass, so steps added during a step run in
// the same loop. A stop takes effect after the current step. If the steps run out without a stop,
// the result is TestControl::kNoStop.
int TestRuntime::run_loop() {
  control_->loop_running_ = true;
  // A stop left over from an earlier loop is cleared, so each run starts fresh.
  control_->pending_stop_.reset();
  control_->trace.emplace_back("loop-ready");
  control_->host_->on_loop_ready();
  for (std::size_t i = 0; i < control_->steps.size() && !control_->pending_stop_; ++i) {
    auto step = control_->steps[i];  // a step may add further steps
    step(*control_);
  }
  control_->loop_running_ = false;
  control_->trace.emplace_back("loop-stopped");
  return control_->pending_stop_.value_or(TestControl::kNoStop);
}

// Every request is recorded, but only the first one during a running loop sets the code. For
// example, request_stop(3) then request_stop(5) makes run_loop return 3, with stop_requests
// holding 3 and 5. Outside a loop the call returns false and stops nothing.
bool TestRuntime::request_stop(int code) {
  control_->stop_requests.push_back(code);
  if (!control_->loop_running_) {
    return false;
  }
  if (!control_->pending_stop_) {
    control_->pending_stop_ = code;
  }
  return true;
}

Result<void> TestRuntime::create_window(const WindowOptions& options, const std::string& url) {
  // This fails before anything is recorded, so neither windows nor trace shows the attempt.
  if (control_->fail_create_window) {
    return std::unexpected(std::string("the window cannot be built"));
  }
  TestWindow window;
  window.options = options;
  window.url = url;
  window.title = options.title;
  window.visible = options.visible;
  // Position and size are converted with static_cast and no scale factor.
  if (options.position) {
    window.position = PhysicalPosition{static_cast<std::int32_t>(options.position->x),
                                       static_cast<std::int32_t>(options.position->y)};
  }
  if (options.inner_size) {
    window.size = PhysicalSize{static_cast<std::uint32_t>(options.inner_size->width),
                               static_cast<std::uint32_t>(options.inner_size->height)};
  }
  // A label already in use gets its window replaced, while created_labels lists both creations.
  control_->windows.insert_or_assign(options.label, std::move(window));
  control_->created_labels.push_back(options.label);
  control_->trace.push_back("create-window " + options.label);
  return {};
}

Result<TestWindow*> TestRuntime::find(std::string_view label) {
  const auto found = control_->windows.find(label);
  if (found == control_->windows.end()) {
    return std::unexpected("no window labelled '" + std::string(label) + "'");
  }
  return &found->second;
}

// failing_operation names the one operation a test makes fail. The check comes before the lookup,
// so that operation fails even for an unknown label.
Result<TestWindow*> TestRuntime::find_for(std::string_view operation, std::string_view label) {
  if (control_->failing_operation == operation) {
    return std::unexpected(std::string(operation) + " failed");
  }
  return find(label);
}

// The plain setters and getters below go through find, so failing_operation never affects them;
// only the calls that pass their name to find_for can be made to fail.
Result<void> TestRuntime::set_title(std::string_view label, const std::string& title) {
  return apply(find(label), [&](TestWindow* window) { window->title = title; });
}

Result<void> TestRuntime::show(std::string_view label) {
  return apply(find(label), [](TestWindow* window) { window->visible = true; });
}

Result<void> TestRuntime::hide(std::string_view label) {
  return apply(find(label), [](TestWindow* window) { window->visible = false; });
}

Result<void> TestRuntime::unminimize(std::string_view label) {
  return apply(find(label), [](TestWindow* window) { window->minimized = false; });
}

Result<void> TestRuntime::minimize(std::string_view label) {
  return apply(find(label), [](TestWindow* window) { window->minimized = true; });
}

Result<void> TestRuntime::set_focus(std::string_view label) {
  return apply(find(label), [](TestWindow* window) { window->focused = true; });
}

Result<void> TestRuntime::eval(std::string_view label, const std::string& script) {
  return apply(find(label), 
      [&](TestWindow* window) { window->evaluated_scripts.push_back(script); });
}

Result<void> TestRuntime::navigate(std::string_view label, const std::string& url) {
  return apply(find(label), [&](TestWindow* window) { window->url = url; });
}

Result<std::string> TestRuntime::url(std::string_view label) {
  return apply(find(label), [](TestWindow* window) { return window->url; });
}

Result<bool> TestRuntime::is_visible(std::string_view label) {
  return apply(find(label), [](TestWindow* window) { return window->visible; });
}

Result<bool> TestRuntime::is_focused(std::string_view label) {
  return apply(find(label), [](TestWindow* window) { return window->focused; });
}

// A request for a focused window is accepted but not counted, so attention_requests counts only
// requests made while unfocused.
Result<void> TestRuntime::request_user_attention(std::string_view label) {
  return apply(find(label), [](TestWindow* window) {
    if (!window->focused) {
      ++window->attention_requests;
    }
  });
}

// An unknown label is an error here, although close_window alone would ignore it. A close the host
// prevents still returns success.
Result<void> TestRuntime::close(std::string_view label) {
  auto window = find(label);
  if (!window) {
    return std::unexpected(window.error());
  }
  control_->close_window(std::string(label));
  return {};
}

Result<bool> TestRuntime::is_maximized(std::string_view label) {
  return apply(find_for("is_maximized", label), [](TestWindow* window) { return window->maximized; });
}

Result<bool> TestRuntime::is_minimized(std::string_view label) {
  return apply(find_for("is_minimized", label), [](TestWindow* window) { return window->minimized; });
}

Result<bool> TestRuntime::is_fullscreen(std::string_view label) {
  return apply(find_for("is_fullscreen", label),
               [](TestWindow* window) { return window->fullscreen; });
}

Result<bool> TestRuntime::is_decorated(std::string_view label) {
  return apply(find_for("is_decorated", label), [](TestWindow* window) { return window->decorated; });
}

Result<PhysicalSize> TestRuntime::inner_size(std::string_view label) {
  return apply(find_for("inner_size", label), [](TestWindow* window) { return window->size; });
}

Result<PhysicalPosition> TestRuntime::outer_position(std::string_view label) {
  return apply(find_for("outer_position", label),
               [](TestWindow* window) { return window->position; });
}

Result<std::vector<MonitorArea>> TestRuntime::monitors() {
  if (control_->failing_operation == "monitors") {
    return std::unexpected(std::string("monitors failed"));
  }
  return control_->monitors;
}

Result<void> TestRuntime::set_decorations(std::string_view label, bool decorated) {
  return apply(find_for("set_decorations", label),
               [&](TestWindow* window) { window->decorated = decorated; });
}

// A desktop reports the change back as a window event, here at once.
Result<void> TestRuntime::set_outer_position(std::string_view label, PhysicalPosition position) {
  // std::exchange returns the old position, so Moved is sent only on an actual change; setting the
  // same position again sends nothing.
  auto done = apply(find_for("set_outer_position", label),
                    [&](TestWindow* window) { return std::exchange(window->position, position); });
  if (done && *done != position) {
    control_->window_event(std::string(label), Moved{position.x, position.y});
  }
  // The old position is dropped, and the caller gets only success or the lookup error.
  return done ? Result<void>{} : std::unexpected(done.error());
}

Result<void> TestRuntime::set_inner_size(std::string_view label, PhysicalSize size) {
  // Same as set_outer_position: Resized is sent only when the size actually changed.
  auto done = apply(find_for("set_inner_size", label),
                    [&](TestWindow* window) { return std::exchange(window->size, size); });
  if (done && *done != size) {
    control_->window_event(std::string(label), Resized{size.width, size.height});
  }
  return done ? Result<void>{} : std::unexpected(done.error());
}

Result<void> TestRuntime::maximize(std::string_view label) {
  return apply(find_for("maximize", label), [](TestWindow* window) { window->maximized = true; });
}

Result<void> TestRuntime::set_fullscreen(std::string_view label, bool fullscreen) {
  return apply(find_for("set_fullscreen", label),
               [&](TestWindow* window) { window->fullscreen = fullscreen; });
}

// With toast_error set, the toast is refused and not recorded. With hold_toast_answers, the toast
// is recorded and its callback kept in held_toast_answers for the test to call later. Otherwise it
// is answered at once with success.
void TestRuntime::show_toast(toast::Toast toast, toast::Shown shown) {
  if (control_->toast_error) {
    shown(std::unexpected(*control_->toast_error));
    return;
  }
  control_->toasts.push_back(std::move(toast));
  if (control_->hold_toast_answers) {
    control_->held_toast_answers.push_back(std::move(shown));
    return;
  }
  shown({});
}

Result<void> TestRuntime::create_tray_icon(const tray::TrayIconOptions& options) {
  if (control_->fail_create_tray_icon) {
    return std::unexpected(std::string("the tray icon cannot be built"));
  }
  // The tooltip starts as the one in the options, and an existing id is replaced together with its
  // menu marks.
  control_->tray_icons.insert_or_assign(options.id, TestTrayIcon{options, options.tooltip});
  control_->trace.push_back("create-tray-icon " + options.id);
  return {};
}

Result<void> TestRuntime::set_tray_tooltip(std::string_view tray_id, const std::string& text) {
  const auto icon = control_->tray_icons.find(tray_id);
  if (icon == control_->tray_icons.end()) {
    return std::unexpected("no tray icon '" + std::string(tray_id) + "'");
  }
  icon->second.tooltip = text;
  return {};
}

Result<bool> TestRuntime::tray_item_checked(std::string_view tray_id, std::string_view item_id) {
  const auto mark = control_->check_mark(tray_id, item_id);
  // A forced read failure and an unknown tray or item give the same error.
  if (control_->fail_check_mark_reads || !mark) {
    return std::unexpected(std::string("the mark cannot be read"));
  }
  return *mark;
}

// Unlike tray_menu_click, setting the mark sends nothing to the host.
Result<void> TestRuntime::set_tray_item_checked(std::string_view tray_id,
                                                std::string_view item_id, bool checked) {
  tray::CheckItem* item = control_->find_check_item(tray_id, item_id);
  if (control_->fail_check_mark_writes || item == nullptr) {
    return std::unexpected(std::string("the mark cannot be set"));
  }
  item->checked = checked;
  return {};
}

tray::HostState TestRuntime::tray_host_state() const { return control_->tray_host; }

void TestRuntime::release_tray_icons() {
  // Once the map is cleared, TestControl ignores later events for these ids; the flag records that
  // the release happened.
  control_->tray_icons.clear();
  control_->tray_icons_released = true;
  control_->trace.emplace_back("release-tray-icons");
}

void TestRuntime::release_windows() {
  // Once the map is cleared, TestControl ignores later events for these labels.
  control_->windows.clear();
  control_->windows_released = true;
  control_->trace.emplace_back("release-windows");
}

Result<void> TestRuntime::spawn(const std::filesystem::path& program,
                                const std::vector<std::string>& args) {
  // The trace entry comes before the failure check, so a refused spawn still appears in trace.
  control_->trace.emplace_back("spawn");
  if (control_->fail_spawn) {
    return std::unexpected(std::string("spawn refused"));
  }
  control_->spawned.push_back(SpawnRecord{program, args});
  return {};
}

Result<void> TestRuntime::open_with_system(const std::string& url) {
  if (control_->fail_open) {
    return std::unexpected(std::string("no handler"));
  }
  control_->opened_urls.push_back(url);
  return {};
}

Result<WatchId> TestRuntime::watch_input(int fd, std::function<bool()> on_input) {
  // Ids come from a counter that only grows, so a stale unwatch cannot end a newer watch.
  const WatchId id = control_->next_watch_++;
  control_->watches_.push_back(TestControl::Watch{id, fd, std::move(on_input)});
  return id;
}

void TestRuntime::unwatch(WatchId id) {
  // An unknown id changes nothing.
  std::erase_if(control_->watches_, [id](const TestControl::Watch& watch) { return watch.id == id; });
}

// Only records the code; it neither stops the loop nor ends the process.
void TestRuntime::terminate(int code) {
  control_->trace.push_back("terminate " + std::to_string(code));
  control_->terminated_with = code;
}

}  // namespace platform::testing
