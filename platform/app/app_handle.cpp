#include "platform/app/app_handle.h"

#include "platform/app/app_core.h"

namespace platform {

void AppHandle::exit(int code) const { core_->request_exit(code); }

void AppHandle::restart() const { core_->request_restart(); }

Result<Window> AppHandle::build_window(const WindowBuilder& builder) const {
  return core_->build_window(builder);
}

std::optional<Window> AppHandle::get_window(const std::string& label) const {
  if (!core_->has_window(label)) {
    return std::nullopt;
  }
  return Window(core_, label);
}

std::vector<Window> AppHandle::windows() const {
  std::vector<Window> windows;
  for (auto& label : core_->window_labels()) {
    windows.emplace_back(core_, std::move(label));
  }
  return windows;
}

std::optional<tray::TrayIcon> AppHandle::tray_by_id(const std::string& id) const {
  if (!core_->has_tray_icon(id)) {
    return std::nullopt;
  }
  return tray::TrayIcon(core_, id);
}

Result<std::filesystem::path> AppHandle::config_dir() const {
  auto folders = core_->runtime().known_folders();
  if (!folders) {
    return std::unexpected(folders.error());
  }
  return folders->config_home / core_->context().identifier;
}

const std::string& AppHandle::identifier() const { return core_->context().identifier; }

const std::optional<Image>& AppHandle::default_window_icon() const {
  return core_->context().default_window_icon;
}

const std::vector<std::string>& AppHandle::arguments() const {
  return core_->runtime().arguments();
}

Result<void> AppHandle::add_runtime_capability(const acl::RuntimeCapability& capability) const {
  return core_->add_runtime_capability(capability);
}

const StateStore& AppHandle::states() const { return core_->states(); }

StateStore& AppHandle::mutable_states() const { return core_->states(); }

}  // namespace platform
