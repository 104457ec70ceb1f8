// The application as handlers see it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/acl/capability.h"
#include "platform/app/fatal.h"
#include "platform/app/image.h"
#include "platform/app/result.h"
#include "platform/app/runtime.h"
#include "platform/app/state_store.h"
#include "platform/app/window.h"
#include "platform/app/window_builder.h"
#include "platform/app/window_event.h"
#include "platform/tray/tray_icon.h"

namespace platform {

namespace detail {
class AppCore;
}

// An app-wide event's listener: gets the event's payload (JSON text).
using EventListener = std::function<void(const std::string& payload)>;

// Cheap to copy. Valid for the life of the application, which is the life of the process.
class AppHandle {
 public:
  explicit AppHandle(detail::AppCore* core) : core_(core) {}

  // Asks the event loop to stop with `code`; the exit event then ends the process with it.
  // When the loop cannot take the request, the clean-up runs and the process ends at once.
  void exit(int code) const;
  // Asks for a restart: the loop stops with kRestartExitCode and, after the exit event, the
  // program starts again with this process's arguments less the program path. Returns at once.
  void restart() const;

  // The managed value of type T; a missing one is fatal.
  template <class T>
  [[nodiscard]] T& state() const {
    T* value = states().find<T>();
    if (value == nullptr) {
      fatal("state for type '" + type_display_name(typeid(T)) + "' is not managed");
    }
    return *value;
  }
  // Registers a value of type T, as the builder's manage does; for facilities, whose state
  // comes with their initialisation. A second value of a type is fatal.
  template <class T, class... Args>
  T& manage(Args&&... args) const {
    managed_states().manage<T>(std::forward<Args>(args)...);
    return state<T>();
  }

  // A descriptor serviced on the UI thread (see Runtime::watch_input); for facilities.
  [[nodiscard]] Result<WatchId> watch_input(int fd, std::function<bool()> on_input) const;
  void unwatch(WatchId id) const;

  // Registers `listener` for the app-wide event `name`, for the life of the application.
  void listen_event(std::string name, EventListener listener) const;
  // Calls every listener of `name` with `payload`, in registration order, on the calling thread
  // (the UI thread). An event without listeners has no effect.
  void emit_event(std::string_view name, const std::string& payload) const;

  // Builds a window with its web view; it starts loading its URL at once.
  [[nodiscard]] Result<Window> build_window(const WindowBuilder& builder) const;
  [[nodiscard]] std::optional<Window> get_window(const std::string& label) const;
  [[nodiscard]] std::vector<Window> windows() const;

  // The user's base folders (XDG), as the runtime found them.
  [[nodiscard]] Result<KnownFolders> known_folders() const;
  // The configuration folder: XDG config home joined with the identifier.
  [[nodiscard]] Result<std::filesystem::path> config_dir() const;
  [[nodiscard]] const std::string& identifier() const;
  [[nodiscard]] const std::optional<Image>& default_window_icon() const;
  // The arguments this process was started with, the program path first.
  [[nodiscard]] const std::vector<std::string>& arguments() const;

  // Resolves `capability` against the permission manifests and merges it into the access
  // tables that every later page call is checked against.
  [[nodiscard]] Result<void> add_runtime_capability(const acl::RuntimeCapability& capability) const;

  // The tray icon with this id; none when there is no such icon.
  [[nodiscard]] std::optional<tray::TrayIcon> tray_by_id(const std::string& id) const;

  [[nodiscard]] detail::AppCore* core() const { return core_; }

 private:
  detail::AppCore* core_;

  [[nodiscard]] const StateStore& states() const;
  [[nodiscard]] StateStore& managed_states() const;
};

using SetupHook = std::function<Result<void>(AppHandle app)>;
using WindowEventHandler = std::function<void(Window window, WindowEvent& event)>;

}  // namespace platform
