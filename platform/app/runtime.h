// The native half of the shell. The GTK/WebKitGTK runtime and the in-memory test runtime
// implement it; the shell's portable logic (platform/app) drives it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/asset.h"
#include "platform/app/image.h"
#include "platform/app/physical_geometry.h"
#include "platform/app/result.h"
#include "platform/app/window_builder.h"
#include "platform/app/window_event.h"
#include "platform/ipc/page_call.h"
#include "platform/paths/known_folders.h"
#include "platform/toast/toast.h"
#include "platform/tray/tray_types.h"

namespace platform {

// What a runtime reports to the shell; every call comes on the UI thread.
class RuntimeHost {
 public:
  virtual ~RuntimeHost() = default;
  // The first turn of the event loop.
  virtual void on_loop_ready() = 0;
  // Every window event; after a CloseRequested the runtime closes the window unless prevented.
  virtual void on_window_event(std::string_view label, WindowEvent& event) = 0;
  virtual bool on_navigation(std::string_view label, const std::string& url) = 0;
  // A page's request for a new window; a window built for it is built during this call.
  virtual NewWindowResponse on_new_window(std::string_view label, const std::string& url,
                                          const NewWindowFeatures& features) = 0;
  virtual void on_page_load(std::string_view label, const PageLoad& load) = 0;
  virtual void on_title_changed(std::string_view label, const std::string& title) = 0;
  virtual PermissionAnswer on_permission_request(std::string_view label, PermissionKind kind) = 0;
  // A request of the local asset origin; comes on the UI thread, like every call here.
  virtual AssetResponse on_asset_request(std::string_view path) = 0;
  // A call through the page bridge, with the origin and labels the engine reported; answered
  // through `reply`, now or later.
  virtual void on_page_call(ipc::BridgeRequest request, ipc::Reply reply) = 0;
  // A click on a tray icon's menu item; a check item's mark is already inverted.
  virtual void on_tray_menu_event(std::string_view tray_id, const std::string& item_id) = 0;
  virtual void on_tray_icon_event(std::string_view tray_id, const tray::IconEvent& event) = 0;
  // The desktop's tray host came, went, or answered for the first time.
  virtual void on_tray_host_changed(tray::HostState state) = 0;
};

using WatchId = unsigned;

// Settings the shell gives the runtime before any window exists.
struct RuntimeConfig {
  std::string identifier;
  std::filesystem::path website_data_dir;  // cookies, storage: XDG data home + identifier
  std::filesystem::path cache_dir;         // XDG cache home + identifier
  std::optional<Image> default_window_icon;
  std::string product_name;  // names the application's tray icons to the desktop
};

class Runtime {
 public:
  virtual ~Runtime() = default;

  // Process facts, resolved once when the runtime is made.
  [[nodiscard]] virtual const std::vector<std::string>& arguments() const = 0;
  [[nodiscard]] virtual const std::optional<std::filesystem::path>& executable_path() const = 0;
  [[nodiscard]] virtual Result<KnownFolders> known_folders() const = 0;

  [[nodiscard]] virtual Result<void> initialize(const RuntimeConfig& config, RuntimeHost& host) = 0;

  // Runs the event loop on the calling thread until a stop is requested; returns its code.
  // The host's on_loop_ready is called on the first turn.
  virtual int run_loop() = 0;
  // False when no loop is running to take the request.
  [[nodiscard]] virtual bool request_stop(int code) = 0;

  // The URL is final (asset paths already made absolute).
  [[nodiscard]] virtual Result<void> create_window(const WindowOptions& options,
                                                   const std::string& url) = 0;
  [[nodiscard]] virtual Result<void> set_title(std::string_view label, const std::string& title) = 0;
  [[nodiscard]] virtual Result<void> show(std::string_view label) = 0;
  [[nodiscard]] virtual Result<void> hide(std::string_view label) = 0;
  [[nodiscard]] virtual Result<void> unminimize(std::string_view label) = 0;
  // Iconifies the window; a hidden one stays hidden and shows iconified once shown.
  [[nodiscard]] virtual Result<void> minimize(std::string_view label) = 0;
  [[nodiscard]] virtual Result<void> set_focus(std::string_view label) = 0;
  [[nodiscard]] virtual Result<void> eval(std::string_view label, const std::string& script) = 0;
  [[nodiscard]] virtual Result<void> navigate(std::string_view label, const std::string& url) = 0;
  [[nodiscard]] virtual Result<std::string> url(std::string_view label) = 0;
  [[nodiscard]] virtual Result<bool> is_visible(std::string_view label) = 0;
  [[nodiscard]] virtual Result<bool> is_focused(std::string_view label) = 0;
  // The informational kind (see Window::request_user_attention).
  [[nodiscard]] virtual Result<void> request_user_attention(std::string_view label) = 0;
  // Closes as the close button does: the host sees CloseRequested first.
  [[nodiscard]] virtual Result<void> close(std::string_view label) = 0;

  // A window's state and geometry, in physical pixels (the window-state store's operations).
  [[nodiscard]] virtual Result<bool> is_maximized(std::string_view label) = 0;
  [[nodiscard]] virtual Result<bool> is_minimized(std::string_view label) = 0;
  [[nodiscard]] virtual Result<bool> is_fullscreen(std::string_view label) = 0;
  [[nodiscard]] virtual Result<bool> is_decorated(std::string_view label) = 0;
  [[nodiscard]] virtual Result<PhysicalSize> inner_size(std::string_view label) = 0;
  // The top-left corner of the window's frame on the screen.
  [[nodiscard]] virtual Result<PhysicalPosition> outer_position(std::string_view label) = 0;
  [[nodiscard]] virtual Result<std::vector<MonitorArea>> monitors() = 0;
  [[nodiscard]] virtual Result<void> set_decorations(std::string_view label, bool decorated) = 0;
  [[nodiscard]] virtual Result<void> set_outer_position(std::string_view label,
                                                        PhysicalPosition position) = 0;
  [[nodiscard]] virtual Result<void> set_inner_size(std::string_view label, PhysicalSize size) = 0;
  [[nodiscard]] virtual Result<void> maximize(std::string_view label) = 0;
  [[nodiscard]] virtual Result<void> set_fullscreen(std::string_view label, bool fullscreen) = 0;

  // A desktop notification, sent without waiting on the notification server; `shown` gets its
  // answer (see toast::show_toast). Its click handler is called on the UI thread.
  virtual void show_toast(toast::Toast toast, toast::Shown shown) = 0;

  // A tray icon with its menu. A desktop without a tray host is not an error.
  [[nodiscard]] virtual Result<void> create_tray_icon(const tray::TrayIconOptions& options) = 0;
  [[nodiscard]] virtual Result<void> set_tray_tooltip(std::string_view tray_id,
                                                      const std::string& text) = 0;
  [[nodiscard]] virtual Result<bool> tray_item_checked(std::string_view tray_id,
                                                       std::string_view item_id) = 0;
  [[nodiscard]] virtual Result<void> set_tray_item_checked(std::string_view tray_id,
                                                           std::string_view item_id,
                                                           bool checked) = 0;
  // Whether a tray host shows the tray icons now; never waits for the desktop's answer, and
  // reports each change through RuntimeHost::on_tray_host_changed.
  [[nodiscard]] virtual tray::HostState tray_host_state() const = 0;
  // Clean-up at exit, before the windows: every tray icon leaves the desktop.
  virtual void release_tray_icons() = 0;

  // Clean-up at exit: hide every window, then release windows and web views. The host sees no
  // events for windows released here.
  virtual void release_windows() = 0;

  // Starts a detached process; it inherits the working directory, environment and standard
  // streams, and nothing else of ours (every descriptor of ours is close-on-exec).
  [[nodiscard]] virtual Result<void> spawn(const std::filesystem::path& program,
                                           const std::vector<std::string>& args) = 0;
  // Hands `url` to the desktop's default handler for its scheme, as one argument (no shell).
  [[nodiscard]] virtual Result<void> open_with_system(const std::string& url) = 0;
  // Ends the process with `code`. Only the test runtime returns.
  virtual void terminate(int code) = 0;

  // Calls `on_input` on the UI thread whenever `fd` has input or was hung up, from the event
  // loop's first turn on (it may be set up before initialize). The watch ends when `on_input`
  // returns false or on unwatch, never by itself; the descriptor stays the caller's.
  [[nodiscard]] virtual Result<WatchId> watch_input(int fd, std::function<bool()> on_input);
  // Ends a watch that is still running.
  virtual void unwatch(WatchId id);
};

}  // namespace platform
