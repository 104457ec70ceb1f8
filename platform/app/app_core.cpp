/*
 * Owns the parts and drives the lifecycle. build initialises the facilities and then the runtime.
 * run marks the phase Running and blocks in the runtime's loop, while the runtime calls back
 * through the RuntimeHost overrides. Web-view callbacks find a window's handlers by label in
 * windows_ and give a default answer when there is none. An exit passes through exit_event,
 * clean_up and finish, and cleaned_up_ and finished_ let each of the last two run once;
 * restart_requested_ turns finish into a respawn.
 */
#include "platform/app/app_core.h"

#include <algorithm>
#include <utility>

#include "platform/app/exit_codes.h"
#include "platform/app/fatal.h"
#include "platform/assets/asset_protocol.h"

namespace platform::detail {

namespace {

constexpr std::string_view kSetupFailurePrefix =
    "Failed to setup app: error encountered during setup hook: ";

// An app path becomes the local asset URL for that path; any other variant must be an ExternalUrl,
// whose text is passed through.
std::string resolve_url(const WebviewUrl& url) {
  if (const auto* app_path = std::get_if<AppPath>(&url)) {
    return asset_url(app_path->path);
  }
  return std::get<ExternalUrl>(url).url;
}

}  // namespace

// access_ is initialised after parts_ because it is declared after it, so it reads the context
// that has already been moved in.
AppCore::AppCore(AppParts parts)
    : parts_(std::move(parts)),
      access_(std::make_unique<acl::AccessControl>(
          parts_.context.permission_manifests, parts_.context.access_table,
          acl::LocalOrigin{.scheme = std::string(kAssetScheme), .host = std::string(kAssetHost)})) {
  if (!parts_.asset_handler) {
    parts_.asset_handler = assets::asset_request_handler(parts_.context.assets);
  }
}

Result<void> AppCore::build() {
  // The facilities come first: a second start is handed over and ended by the single-instance
  // guard here, before the runtime connects to the display or starts the web engine.
  static const nlohmann::json kNoConfig;
  for (const Facility& facility : parts_.facilities) {
    if (!facility.initialize) {
      continue;
    }
    const auto entry = parts_.context.plugins.find(facility.name);
    const nlohmann::json& facility_config =
        entry == parts_.context.plugins.end() ? kNoConfig : entry->second;
    // The error is prefixed with the facility's name, as "name: message".
    if (auto done = facility.initialize(handle(), facility_config); !done) {
      return std::unexpected(facility.name + ": " + done.error());
    }
    if (finished_) {
      return {};  // the process has ended (only the test runtime gets here)
    }
  }
  auto folders = parts_.runtime->known_folders();
  if (!folders) {
    return std::unexpected(folders.error());
  }
  // Web data and cache go into per-identifier folders under the user's data and cache homes.
  const RuntimeConfig config{
      .identifier = parts_.context.identifier,
      .website_data_dir = folders->data_home / parts_.context.identifier,
      .cache_dir = folders->cache_home / parts_.context.identifier,
      .default_window_icon = parts_.context.default_window_icon,
      .product_name = parts_.context.product_name,
  };
  return parts_.runtime->initialize(config, *this);
}

void AppCore::run(RunCallback callback) {
  if (finished_) {
    return;  // ended while it was built
  }
  callback_ = std::move(callback);
  phase_ = Phase::Running;
  // The phase is Running only while the loop runs; the loop's return code is the code the process
  // ends with, unless an exit handler ends it first.
  const int code = parts_.runtime->run_loop();
  phase_ = Phase::Exiting;
  exit_event(code);
}

void AppCore::request_exit(std::optional<int> code) {
  const int stop_code = code.value_or(kDefaultExitCode);
  // Only while the loop runs do facilities and the callback see ExitRequested, with the code as
  // given (empty when none). If the runtime takes the stop, the exit goes on when run_loop
  // returns.
  if (phase_ == Phase::Running) {
    emit(ExitRequested{code});
    if (parts_.runtime->request_stop(stop_code)) {
      return;
    }
  }
  // Nothing can take the request: end now, without the exit event.
  clean_up();
  finish(stop_code);
}

void AppCore::request_restart() {
  // Set before the request, so finish respawns instead of terminating.
  restart_requested_ = true;
  request_exit(kRestartExitCode);
}

bool AppCore::dispatch(Invoke& invoke) {
  return parts_.dispatcher && parts_.dispatcher(handle(), invoke);
}

Result<Window> AppCore::build_window(const WindowBuilder& builder) {
  const std::string& label = builder.options().label;
  if (has_window(label)) {
    return std::unexpected("a window with the label '" + label + "' already exists");
  }
  // A window the shell opens on its own is shown once the facilities have seen it, so that it
  // first appears where the window-state store puts it; the engine shows a popup when its page
  // is ready.
  WindowOptions options = builder.options();
  // A popup (one with an opener) keeps its own visibility; every other visible window is created
  // hidden and shown at the end.
  const bool show_afterwards = options.visible && !options.opener;
  if (show_afterwards) {
    options.visible = false;
  }
  // The entry already exists while create_window runs, so callbacks made from inside it find the
  // handlers; a failed creation removes it again.
  windows_.emplace_back(label, builder.handlers());
  if (auto created = parts_.runtime->create_window(options, resolve_url(options.url)); !created) {
    std::erase_if(windows_, [&](const auto& entry) { return entry.first == label; });
    return std::unexpected(created.error());
  }
  for (const Facility& facility : parts_.facilities) {
    if (facility.on_window_created) {
      facility.on_window_created(handle(), Window(this, label));
    }
  }
  if (show_afterwards) {
    (void)parts_.runtime->show(label);  // the window exists either way
  }
  return Window(this, label);
}

bool AppCore::has_window(std::string_view label) const { return handlers_of(label) != nullptr; }

std::vector<std::string> AppCore::window_labels() const {
  std::vector<std::string> labels;
  labels.reserve(windows_.size());
  for (const auto& entry : windows_) {
    labels.push_back(entry.first);
  }
  return labels;
}

Result<tray::TrayIcon> AppCore::build_tray_icon(tray::TrayIconOptions options,
                                                tray::TrayIconHandlers handlers) {
  // A duplicate id fails before the runtime is asked; the handlers are stored only after the
  // runtime has made the icon.
  if (has_tray_icon(options.id)) {
    return std::unexpected("a tray icon with the id '" + options.id + "' already exists");
  }
  if (auto created = parts_.runtime->create_tray_icon(options); !created) {
    return std::unexpected(created.error());
  }
  tray_icons_.emplace(options.id, std::move(handlers));
  return tray::TrayIcon(this, std::move(options.id));
}

bool AppCore::has_tray_icon(std::string_view id) const { return tray_icons_.contains(id); }

std::string AppCore::missing_tray_icon(std::string_view id) {
  return "no tray icon with the id '" + std::string(id) + "'";
}

void AppCore::on_tray_menu_event(std::string_view tray_id, const std::string& item_id) {
  const auto found = tray_icons_.find(tray_id);
  if (found != tray_icons_.end() && found->second.on_menu_event) {
    // Copied out of the map: ending the application runs clean_up, which clears tray_icons_ and
    // would destroy the stored handler during the call.
    auto handler = found->second.on_menu_event;  // the handler may end the application
    handler(handle(), item_id);
  }
}

void AppCore::on_tray_icon_event(std::string_view tray_id, const tray::IconEvent& event) {
  const auto found = tray_icons_.find(tray_id);
  if (found != tray_icons_.end() && found->second.on_icon_event) {
    // Copied for the same reason as in on_tray_menu_event.
    auto handler = found->second.on_icon_event;
    handler(handle(), event);
  }
}

void AppCore::listen_tray_host(tray::HostStateHandler handler) {
  tray_host_listeners_.push_back(std::move(handler));
}

void AppCore::on_tray_host_changed(tray::HostState state) {
  // Copied first: a listener may register further listeners.
  const std::vector<tray::HostStateHandler> called = tray_host_listeners_;
  for (const tray::HostStateHandler& listener : called) {
    listener(handle(), state);
  }
}

// Returns the first entry with this label. The pointer stays valid only until windows_ changes,
// which is why callers copy a handler before calling it.
const WindowHandlers* AppCore::handlers_of(std::string_view label) const {
  const auto found = std::ranges::find(windows_, label, [](const auto& entry) {
    return std::string_view(entry.first);
  });
  return found == windows_.end() ? nullptr : &found->second;
}

// Facilities get the event in registration order, then the run callback.
void AppCore::emit(const RunEvent& event) {
  for (const Facility& facility : parts_.facilities) {
    if (facility.on_event) {
      facility.on_event(handle(), event);
    }
  }
  if (callback_) {
    callback_(handle(), event);
  }
}

// Ready is emitted only after the setup hook has run.
void AppCore::on_loop_ready() {
  if (parts_.setup) {
    if (auto done = parts_.setup(handle()); !done) {
      fatal(std::string(kSetupFailurePrefix) + done.error());
    }
  }
  emit(Ready{});
}

void AppCore::on_window_event(std::string_view label, WindowEvent& event) {
  if (!has_window(label)) {
    return;
  }
  // An owned copy, because the handlers below may change windows_ before the erase compares
  // against the label.
  const std::string owned_label(label);
  for (const Facility& facility : parts_.facilities) {
    if (facility.on_event) {
      facility.on_event(handle(), WindowEventRun{owned_label, event});
    }
  }
  for (const WindowEventHandler& handler : parts_.window_event_handlers) {
    handler(Window(this, owned_label), event);
  }
  if (callback_) {
    callback_(handle(), WindowEventRun{owned_label, event});
  }
  // Destroyed is removed only after every listener has seen it. Destroying the last window while
  // the loop runs requests an exit with the default code.
  if (std::holds_alternative<Destroyed>(event)) {
    std::erase_if(windows_, [&](const auto& entry) { return entry.first == owned_label; });
    if (windows_.empty() && phase_ == Phase::Running) {
      request_exit(std::nullopt);
    }
  }
}

bool AppCore::on_navigation(std::string_view label, const std::string& url) {
  const WindowHandlers* handlers = handlers_of(label);
  if (handlers == nullptr || !handlers->on_navigation) {
    // With no handler, navigation is allowed.
    return true;
  }
  auto handler = handlers->on_navigation;  // the handler may build or close windows
  return handler(url);
}

NewWindowResponse AppCore::on_new_window(std::string_view label, const std::string& url,
                                         const NewWindowFeatures& features) {
  const WindowHandlers* handlers = handlers_of(label);
  if (handlers == nullptr || !handlers->on_new_window) {
    return NewWindowDeny{};
  }
  auto handler = handlers->on_new_window;  // the handler builds a window
  return handler(url, features);
}

void AppCore::on_page_load(std::string_view label, const PageLoad& load) {
  const WindowHandlers* handlers = handlers_of(label);
  if (handlers != nullptr && handlers->on_page_load) {
    auto handler = handlers->on_page_load;  // the handler may close its own window
    handler(Window(this, std::string(label)), load);
  }
}

void AppCore::on_title_changed(std::string_view label, const std::string& title) {
  const WindowHandlers* handlers = handlers_of(label);
  if (handlers != nullptr && handlers->on_document_title_changed) {
    auto handler = handlers->on_document_title_changed;
    handler(Window(this, std::string(label)), title);
  }
}

PermissionAnswer AppCore::on_permission_request(std::string_view label, PermissionKind kind) {
  const WindowHandlers* handlers = handlers_of(label);
  if (handlers == nullptr || !handlers->on_permission_request) {
    return PermissionAnswer::Default;
  }
  auto handler = handlers->on_permission_request;
  return handler(Window(this, std::string(label)), kind);
}

void AppCore::listen_event(std::string name, EventListener listener) {
  listeners_.emplace_back(std::move(name), std::move(listener));
}

// Listeners match the name exactly, and each runs once per registration.
void AppCore::emit_event(std::string_view name, const std::string& payload) {
  // Copied first: a listener may register further listeners.
  std::vector<EventListener> called;
  for (const auto& [listened, listener] : listeners_) {
    if (listened == name) {
      called.push_back(listener);
    }
  }
  for (const EventListener& listener : called) {
    listener(payload);
  }
}

Result<void> AppCore::add_runtime_capability(const acl::RuntimeCapability& capability) {
  return access_->add_runtime_capability(capability);
}

void AppCore::on_page_call(ipc::BridgeRequest request, ipc::Reply reply) {
  // Access control decides whether a page call is admitted. An admitted call becomes an Invoke for
  // dispatch, and the lambda reports whether it was handled.
  ipc::handle_bridge_request(
      *access_, request,
      [this](ipc::AdmittedCall call, ipc::Reply answer) {
        Invoke invoke{.command = std::move(call.command),
                      .body = std::move(call.body),
                      .window_label = std::move(call.window_label),
                      .webview_label = std::move(call.webview_label),
                      .responder = Responder(std::move(answer))};
        return dispatch(invoke);
      },
      std::move(reply));
}

AssetResponse AppCore::on_asset_request(std::string_view path) {
  AssetResponse response = parts_.asset_handler(path);
  // Appended after whatever headers the handler set.
  response.headers.emplace_back(kAllowOriginHeader, kAssetOrigin);
  return response;
}

void AppCore::exit_event(int code) {
  for (const Facility& facility : parts_.facilities) {
    if (facility.on_exit) {
      facility.on_exit(handle());
    }
    // Checked after each exit handler, so later handlers, the callback and the clean-up are
    // skipped once the process has ended.
    if (finished_) {
      return;  // an exit handler ended the process
    }
  }
  if (callback_) {
    callback_(handle(), Exit{});
  }
  clean_up();
  finish(code);
}

void AppCore::clean_up() {
  if (std::exchange(cleaned_up_, true)) {
    return;
  }
  // Tray icons go first, then each facility's release, then the windows.
  parts_.runtime->release_tray_icons();
  tray_icons_.clear();
  for (const Facility& facility : parts_.facilities) {
    if (facility.release) {
      facility.release();
    }
  }
  parts_.runtime->release_windows();
  windows_.clear();
}

void AppCore::finish(int code) {
  if (std::exchange(finished_, true)) {
    return;
  }
  // A restart replaces the exit code with a respawn.
  if (restart_requested_) {
    restart_process();
    return;
  }
  parts_.runtime->terminate(code);
}

void AppCore::restart_process() {
  const auto& program = parts_.runtime->executable_path();
  if (program) {
    const auto& arguments = parts_.runtime->arguments();
    // Drops the first argument and passes the rest on, e.g. ["app", "--x"] becomes ["--x"]; with
    // no arguments the new process gets none.
    const std::vector<std::string> rest(arguments.empty() ? arguments.end() : arguments.begin() + 1,
                                        arguments.end());
    // A failure to start the new process is ignored: this one ends either way.
    (void)parts_.runtime->spawn(*program, rest);
  }
  // Ends with the default code whether or not a process was spawned.
  parts_.runtime->terminate(kDefaultExitCode);
}

}  // namespace platform::detail
