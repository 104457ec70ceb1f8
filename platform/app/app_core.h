// The shell's portable half: lifecycle, windows table, events. Runtimes call it as RuntimeHost.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/acl/access_control.h"
#include "platform/app/app_handle.h"
#include "platform/app/app_parts.h"
#include "platform/app/context.h"
#include "platform/app/facility.h"
#include "platform/app/invoke.h"
#include "platform/app/run_event.h"
#include "platform/app/runtime.h"
#include "platform/app/state_store.h"
#include "platform/tray/tray.h"

namespace platform::detail {

class AppCore final : public RuntimeHost {
 public:
  explicit AppCore(AppParts parts);

  [[nodiscard]] Result<void> build();
  void run(RunCallback callback);

  void request_exit(std::optional<int> code);
  void request_restart();
  // Hands an admitted page call to the command dispatcher; false when it was not handled.
  [[nodiscard]] bool dispatch(Invoke& invoke);
  // Resolves a capability and merges it into the access tables.
  [[nodiscard]] Result<void> add_runtime_capability(const acl::RuntimeCapability& capability);

  [[nodiscard]] Result<Window> build_window(const WindowBuilder& builder);
  [[nodiscard]] bool has_window(std::string_view label) const;
  [[nodiscard]] std::vector<std::string> window_labels() const;

  [[nodiscard]] Result<tray::TrayIcon> build_tray_icon(tray::TrayIconOptions options,
                                                       tray::TrayIconHandlers handlers);
  [[nodiscard]] bool has_tray_icon(std::string_view id) const;
  [[nodiscard]] static std::string missing_tray_icon(std::string_view id);
  void listen_tray_host(tray::HostStateHandler handler);

  [[nodiscard]] Runtime& runtime() { return *parts_.runtime; }
  [[nodiscard]] const Context& context() const { return parts_.context; }
  [[nodiscard]] const StateStore& states() const { return parts_.states; }
  [[nodiscard]] StateStore& managed_states() { return parts_.states; }

  void listen_event(std::string name, EventListener listener);
  void emit_event(std::string_view name, const std::string& payload);
  [[nodiscard]] AppHandle handle() { return AppHandle(this); }

  // RuntimeHost
  void on_loop_ready() override;
  void on_window_event(std::string_view label, WindowEvent& event) override;
  bool on_navigation(std::string_view label, const std::string& url) override;
  NewWindowResponse on_new_window(std::string_view label, const std::string& url,
                                  const NewWindowFeatures& features) override;
  void on_page_load(std::string_view label, const PageLoad& load) override;
  void on_title_changed(std::string_view label, const std::string& title) override;
  PermissionAnswer on_permission_request(std::string_view label, PermissionKind kind) override;
  AssetResponse on_asset_request(std::string_view path) override;
  void on_page_call(ipc::BridgeRequest request, ipc::Reply reply) override;
  void on_tray_menu_event(std::string_view tray_id, const std::string& item_id) override;
  void on_tray_icon_event(std::string_view tray_id, const tray::IconEvent& event) override;
  void on_tray_host_changed(tray::HostState state) override;

 private:
  enum class Phase { Built, Running, Exiting };

  AppParts parts_;
  std::unique_ptr<acl::AccessControl> access_;
  RunCallback callback_;
  Phase phase_ = Phase::Built;
  bool restart_requested_ = false;
  // The clean-up and the end happen once, also when an exit handler asks to exit again.
  bool cleaned_up_ = false;
  bool finished_ = false;
  // Listeners of app-wide events, in registration order.
  std::vector<std::pair<std::string, EventListener>> listeners_;
  // Open windows in creation order, with the handlers of their web views.
  std::vector<std::pair<std::string, WindowHandlers>> windows_;
  // Tray icons by id, with their handlers.
  std::map<std::string, tray::TrayIconHandlers, std::less<>> tray_icons_;
  // Listeners of the tray host's changes, in registration order.
  std::vector<tray::HostStateHandler> tray_host_listeners_;

  [[nodiscard]] const WindowHandlers* handlers_of(std::string_view label) const;
  void emit(const RunEvent& event);
  void exit_event(int code);
  void clean_up();
  void finish(int code);
  void restart_process();
};

}  // namespace platform::detail
