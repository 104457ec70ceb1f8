// An in-memory runtime for tests: it records what the shell asks of it and lets a test raise
// the events a real runtime would, without a display.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/runtime.h"
#include "platform/testing/temp_folder.h"

namespace platform::testing {

struct TestWindow {
  WindowOptions options;
  std::string url;
  std::string title;
  bool visible = true;
  bool focused = false;
  int attention_requests = 0;  // informational requests while not focused
  std::vector<std::string> evaluated_scripts;
  // Geometry in physical pixels: the builder's position (else the origin) and inner size.
  PhysicalPosition position;
  PhysicalSize size;
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool decorated = true;
};

struct TestTrayIcon {
  tray::TrayIconOptions options;  // the menu's check items carry their current marks
  std::string tooltip;
};

struct SpawnRecord {
  std::filesystem::path program;
  std::vector<std::string> args;
};

// XDG folders in `home` as a new account has them: only the runtime folder is there, the user's
// own with no access for others.
[[nodiscard]] KnownFolders fresh_folders(const std::filesystem::path& home);

// Shared between the test and the runtime the App owns.
class TestControl {
 public:
  // Process facts the runtime reports.
  std::vector<std::string> arguments{"/usr/bin/korvana-workspace"};
  std::optional<std::filesystem::path> executable_path{"/usr/bin/korvana-workspace"};
  // The test's own folder, removed with the control. The folders reported are in it, so a test
  // never writes in the user's folders and never meets another test's lock, socket or files.
  TempFolder own_folder;
  KnownFolders folders = fresh_folders(own_folder.path());
  bool fail_spawn = false;
  bool fail_open = false;           // the desktop has no handler
  bool fail_create_window = false;  // the next windows cannot be built
  // The monitors the desktop reports, and the one window operation (by its Runtime name, such as
  // "set_inner_size" or "is_minimized") that fails from now on.
  std::vector<MonitorArea> monitors{{{0, 0}, {1920, 1080}}};
  std::optional<std::string> failing_operation;

  // Steps run by the loop, in order, after its first turn; the loop stops early when a step
  // requests a stop. A loop that runs out of steps without a stop returns kNoStop.
  static constexpr int kNoStop = -1;
  std::vector<std::function<void(TestControl&)>> steps;

  // What the shell did.
  std::optional<RuntimeConfig> config;
  std::map<std::string, TestWindow, std::less<>> windows;  // open windows by label
  std::vector<std::string> created_labels;                  // in creation order
  std::vector<int> stop_requests;
  std::vector<SpawnRecord> spawned;
  std::vector<std::string> opened_urls;  // handed to the desktop's default handler
  std::optional<int> terminated_with;
  bool windows_released = false;
  // Desktop notifications shown, in order; a test clicks one through its on_click. While
  // `toast_error` is set, showing fails with it. While `hold_toast_answers` is set, the server's
  // answers wait in `held_toast_answers` until the test gives them; otherwise each is a success.
  std::vector<toast::Toast> toasts;
  std::optional<std::string> toast_error;
  bool hold_toast_answers = false;
  std::vector<toast::Shown> held_toast_answers;
  // Tray icons shown, by id. While a flag is set, reading or setting a check mark fails.
  std::map<std::string, TestTrayIcon, std::less<>> tray_icons;
  bool fail_create_tray_icon = false;
  bool fail_check_mark_reads = false;
  bool fail_check_mark_writes = false;
  bool tray_icons_released = false;
  // The desktop's tray host as the runtime reports it; change it with tray_host_changed.
  tray::HostState tray_host = tray::HostState::Present;
  // A trace of lifecycle points, for order checks ("loop-ready", "release-windows", ...).
  std::vector<std::string> trace;

  [[nodiscard]] bool loop_running() const { return loop_running_; }
  // The mark of a check item as the menu shows it; none when there is no such item.
  [[nodiscard]] std::optional<bool> check_mark(std::string_view tray_id,
                                               std::string_view item_id) const;

  // Descriptors the shell watches (Runtime::watch_input), as the loop would service them: waits
  // up to `wait` for input on any, then calls the handler of each that has some. True when a
  // handler ran.
  bool service_watches(std::chrono::milliseconds wait);
  [[nodiscard]] std::vector<int> watched_fds() const;

  // Events as the real runtime raises them.
  // The close button: CloseRequested, then (unless prevented) the window is destroyed.
  void close_window(const std::string& label);
  // Any other window event (focus, move, resize) as the desktop reports it.
  void window_event(const std::string& label, WindowEvent event);
  void page_load(const std::string& label, const std::string& url, PageLoadEvent event);
  void title_changed(const std::string& label, const std::string& title);
  [[nodiscard]] bool navigation(const std::string& label, const std::string& url);
  // A page's request for a new window; the engine denies it for a window that is not open.
  [[nodiscard]] NewWindowResponse new_window(const std::string& label, const std::string& url,
                                             NewWindowFeatures features);
  // A web view's permission request of one kind; the engine decides (Default) for a window
  // that is not open.
  [[nodiscard]] PermissionAnswer permission_request(const std::string& label, PermissionKind kind);
  [[nodiscard]] AssetResponse asset_request(std::string_view path);
  // A click on a menu item of a tray icon: a check item's mark is inverted first, as the menu
  // does.
  void tray_menu_click(const std::string& tray_id, const std::string& item_id);
  void tray_icon_event(const std::string& tray_id, const tray::IconEvent& event);
  // The tray host came, went or answered: the state is set and reported.
  void tray_host_changed(tray::HostState state);
  // A page call as the bridge transport hands it over; the answer given before it returned, if
  // any: (true, value) fulfilled, (false, error) rejected.
  [[nodiscard]] std::optional<std::pair<bool, nlohmann::ordered_json>> page_call(ipc::BridgeRequest request);

 private:
  friend class TestRuntime;
  struct Watch {
    WatchId id = 0;
    int fd = -1;
    std::function<bool()> on_input;
  };
  RuntimeHost* host_ = nullptr;
  bool loop_running_ = false;
  std::vector<Watch> watches_;
  WatchId next_watch_ = 1;
  std::optional<int> pending_stop_;

  void destroy_window(const std::string& label);
  [[nodiscard]] tray::CheckItem* find_check_item(std::string_view tray_id,
                                                 std::string_view item_id);
};

class TestRuntime final : public Runtime {
 public:
  explicit TestRuntime(std::shared_ptr<TestControl> control);

  [[nodiscard]] const std::vector<std::string>& arguments() const override;
  [[nodiscard]] const std::optional<std::filesystem::path>& executable_path() const override;
  [[nodiscard]] Result<KnownFolders> known_folders() const override;
  [[nodiscard]] Result<void> initialize(const RuntimeConfig& config, RuntimeHost& host) override;
  int run_loop() override;
  [[nodiscard]] bool request_stop(int code) override;
  [[nodiscard]] Result<void> create_window(const WindowOptions& options,
                                           const std::string& url) override;
  [[nodiscard]] Result<void> set_title(std::string_view label, const std::string& title) override;
  [[nodiscard]] Result<void> show(std::string_view label) override;
  [[nodiscard]] Result<void> hide(std::string_view label) override;
  [[nodiscard]] Result<void> unminimize(std::string_view label) override;
  [[nodiscard]] Result<void> minimize(std::string_view label) override;
  [[nodiscard]] Result<void> set_focus(std::string_view label) override;
  [[nodiscard]] Result<void> eval(std::string_view label, const std::string& script) override;
  [[nodiscard]] Result<void> navigate(std::string_view label, const std::string& url) override;
  [[nodiscard]] Result<std::string> url(std::string_view label) override;
  [[nodiscard]] Result<bool> is_visible(std::string_view label) override;
  [[nodiscard]] Result<bool> is_focused(std::string_view label) override;
  [[nodiscard]] Result<void> request_user_attention(std::string_view label) override;
  [[nodiscard]] Result<void> close(std::string_view label) override;
  [[nodiscard]] Result<bool> is_maximized(std::string_view label) override;
  [[nodiscard]] Result<bool> is_minimized(std::string_view label) override;
  [[nodiscard]] Result<bool> is_fullscreen(std::string_view label) override;
  [[nodiscard]] Result<bool> is_decorated(std::string_view label) override;
  [[nodiscard]] Result<PhysicalSize> inner_size(std::string_view label) override;
  [[nodiscard]] Result<PhysicalPosition> outer_position(std::string_view label) override;
  [[nodiscard]] Result<std::vector<MonitorArea>> monitors() override;
  [[nodiscard]] Result<void> set_decorations(std::string_view label, bool decorated) override;
  [[nodiscard]] Result<void> set_outer_position(std::string_view label,
                                                PhysicalPosition position) override;
  [[nodiscard]] Result<void> set_inner_size(std::string_view label, PhysicalSize size) override;
  [[nodiscard]] Result<void> maximize(std::string_view label) override;
  [[nodiscard]] Result<void> set_fullscreen(std::string_view label, bool fullscreen) override;
  void show_toast(toast::Toast toast, toast::Shown shown) override;
  [[nodiscard]] Result<void> create_tray_icon(const tray::TrayIconOptions& options) override;
  [[nodiscard]] Result<void> set_tray_tooltip(std::string_view tray_id,
                                              const std::string& text) override;
  [[nodiscard]] Result<bool> tray_item_checked(std::string_view tray_id,
                                               std::string_view item_id) override;
  [[nodiscard]] Result<void> set_tray_item_checked(std::string_view tray_id,
                                                   std::string_view item_id,
                                                   bool checked) override;
  [[nodiscard]] tray::HostState tray_host_state() const override;
  void release_tray_icons() override;
  void release_windows() override;
  [[nodiscard]] Result<void> spawn(const std::filesystem::path& program,
                                   const std::vector<std::string>& args) override;
  [[nodiscard]] Result<void> open_with_system(const std::string& url) override;
  void terminate(int code) override;
  [[nodiscard]] Result<WatchId> watch_input(int fd, std::function<bool()> on_input) override;
  void unwatch(WatchId id) override;

 private:
  std::shared_ptr<TestControl> control_;

  [[nodiscard]] Result<TestWindow*> find(std::string_view label);
  // The window, unless `operation` is the one set to fail.
  [[nodiscard]] Result<TestWindow*> find_for(std::string_view operation, std::string_view label);
};

}  // namespace platform::testing
