/*
 * Passes each handler-facing request on to the application core, either directly or through the
 * core's runtime and context. Window and tray lookups first ask the core whether the label or id
 * exists, then return a handle built from the core pointer and that name.
 */
#include "platform/app/app_handle.h"

#include "platform/app/app_core.h"

#include <utility>

namespace platform {

void AppHandle::exit(int code) const { core_->request_exit(code); }

void AppHandle::restart() const { core_->request_restart(); }

Result<Window> AppHandle::build_window(const WindowBuilder& builder) const {
  return core_->build_window(builder);
}

std::optional<Window> AppHandle::get_window(const std::string& label) const {
  // A label the core does not know yields no window, not a handle to nothing.
  if (!core_->has_window(label)) {
    return std::nullopt;
  }
  return Window(core_, label);
}

std::vector<Window> AppHandle::windows() const {
  std::vector<Window> windows;
  // Handles are built from the labels the core lists at the moment of this call.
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

Result<KnownFolders> AppHandle::known_folders() const { return core_->runtime().known_folders(); }

Result<WatchId> AppHandle::watch_input(int fd, std::function<bool()> on_input) const {
  return core_->runtime().watch_input(fd, std::move(on_input));
}

void AppHandle::unwatch(WatchId id) const { core_->runtime().unwatch(id); }

Result<std::filesystem::path> AppHandle::config_dir() const {
  auto folders = core_->runtime().known_folders();
  if (!folders) {
    return std::unexpected(folders.error());
  }
  // A failed folder lookup passes its error through unchanged; otherwise the identifier is
  // appended, so config home "/home/u/.config" with identifier "org.sample.app" gives
  // "/home/u/.config/org.sample.app".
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

void AppHandle::listen_event(std::string name, EventListener listener) const {
  core_->listen_event(std::move(name), std::move(listener));
}

void AppHandle::emit_event(std::string_view name, const std::string& payload) const {
  core_->emit_event(name, payload);
}

const StateStore& AppHandle::states() const { return core_->states(); }

// The writable store is the one that manage<T> registers into; states() is the read-only view that
// state<T> searches.
StateStore& AppHandle::managed_states() const { return core_->managed_states(); }

}  // namespace platform
