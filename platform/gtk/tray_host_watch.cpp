/*
 * Follows whether the desktop's StatusNotifierWatcher has a tray host, entirely through callbacks
 * from the main loop. start asks for the session bus. Once a connection comes, watch_on subscribes
 * to the watcher's signals and then watches its bus name. The watcher appearing, or a host
 * leaving, triggers an asynchronous property read. A registration signal, a missing bus or the
 * watcher vanishing sets the state directly. Every path ends in set, which calls the handler only
 * on a real change. Destruction cancels pending reads and drops both subscriptions, so no callback
 * reaches the freed Impl.
 */
#include "platform/gtk/tray_host_watch.h"

#include <gio/gio.h>

#include <memory>
#include <string_view>
#include <utility>

#include "platform/glib/owned.h"
#include "platform/dbus/session_bus.h"
#include "platform/gtk/callback_guard.h"
#include "platform/gtk/status_notifier_watcher.h"

namespace platform::gtk {

namespace {

using glib::GObjectRef;

constexpr const char* kHostProperty = "IsStatusNotifierHostRegistered";
constexpr std::string_view kHostRegistered = "StatusNotifierHostRegistered";
constexpr std::string_view kHostUnregistered = "StatusNotifierHostUnregistered";
// A watcher that takes longer than this counts as one without a host.
constexpr int kReadTimeoutMs = 10000;

}  // namespace

struct TrayHostWatch::Impl {
  OnChange on_change;
  // Stays Unknown until the first answer. Because set compares against it, a repeated answer fires
  // no handler.
  tray::HostState state = tray::HostState::Unknown;

  std::unique_ptr<dbus::SessionBusRequest> bus_request;
  GObjectRef<GDBusConnection> bus;
  // One cancellable is shared by every read. Cancelling it in the destructor makes pending replies
  // finish as G_IO_ERROR_CANCELLED, which read_done_cb drops before touching `data`.
  GObjectRef<GCancellable> reads = GObjectRef<GCancellable>::adopt(g_cancellable_new());
  guint signal_id = 0;
  guint watcher_id = 0;

  // signal_id and watcher_id are non-zero only after watch_on ran, so `bus` is set whenever
  // signal_id is.
  ~Impl() {
    g_cancellable_cancel(reads.get());
    if (watcher_id != 0) {
      g_bus_unwatch_name(watcher_id);
    }
    if (signal_id != 0) {
      g_dbus_connection_signal_unsubscribe(bus.get(), signal_id);
    }
  }

  void set(tray::HostState next) {
    if (next == state) {
      return;
    }
    state = next;
    // The local copy keeps the callable alive even if ending the application destroys this Impl.
    // State is written first, so a call to state() from inside the handler sees `next`.
    const auto handler = on_change;  // the handler may end the application
    if (handler) {
      handler(next);
    }
  }

  // Replies come in the order the calls went out, so the last answer is the current one.
  void read_host() {
    // NO_AUTO_START keeps a read from launching a watcher. A call that fails or passes
    // kReadTimeoutMs returns no reply, which read_done_cb counts as Absent.
    g_dbus_connection_call(bus.get(), kWatcherName, kWatcherPath,
                           "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", kWatcherInterface, kHostProperty),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kReadTimeoutMs,
                           reads.get(), &read_done_cb, this);
  }

  void watch_on(GObjectRef<GDBusConnection> connection) {
    bus = std::move(connection);
    // Subscribed before the first read, so no registration falls between the two.
    signal_id = g_dbus_connection_signal_subscribe(
        bus.get(), kWatcherName, kWatcherInterface, nullptr, kWatcherPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &signal_cb, this, nullptr);
    // GIO calls appeared_cb or vanished_cb once the name's first owner is known, so the initial
    // read happens here too.
    watcher_id = g_bus_watch_name_on_connection(bus.get(), kWatcherName,
                                                G_BUS_NAME_WATCHER_FLAGS_NONE, &appeared_cb,
                                                &vanished_cb, this, nullptr);
  }

  static void read_done_cb(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    guard_callback("the tray host's answer", [&] {
      GError* raw_error = nullptr;
      glib::GVariantPtr reply(
          g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error));
      const glib::GErrorPtr error(raw_error);
      if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        return;  // the watch is gone
      }
      // Any failure other than cancellation, or a value that is not a boolean, ends as Absent. For
      // example, a boxed string "true" gives Absent.
      bool registered = false;
      if (reply) {
        GVariant* value = nullptr;
        g_variant_get(reply.get(), "(v)", &value);
        const glib::GVariantPtr owned(value);
        registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                     g_variant_get_boolean(value) != FALSE;
      }
      static_cast<Impl*>(data)->set(registered ? tray::HostState::Present
                                               : tray::HostState::Absent);
    });
  }

  static void signal_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* signal, GVariant*, gpointer data) noexcept {
    guard_callback("the tray host's signal", [&] {
      auto& self = *static_cast<Impl*>(data);
      const std::string_view name(signal);
      // A registration is trusted without a read.
      if (name == kHostRegistered) {
        self.set(tray::HostState::Present);
      } else if (name == kHostUnregistered) {
        self.read_host();  // another host may still be there
      }
    });
  }

  static void appeared_cb(GDBusConnection*, const gchar*, const gchar*, gpointer data) noexcept {
    guard_callback("a tray watcher", [data] { static_cast<Impl*>(data)->read_host(); });
  }

  static void vanished_cb(GDBusConnection*, const gchar*, gpointer data) noexcept {
    // This also runs at start when no process owns the watcher's name.
    guard_callback("a tray watcher leaving",
                   [data] { static_cast<Impl*>(data)->set(tray::HostState::Absent); });
  }
};

TrayHostWatch::TrayHostWatch(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TrayHostWatch::~TrayHostWatch() = default;

std::unique_ptr<TrayHostWatch> TrayHostWatch::start(OnChange on_change) {
  auto impl = std::make_unique<Impl>();
  impl->on_change = std::move(on_change);
  impl->bus_request = std::make_unique<dbus::SessionBusRequest>(
      [watch = impl.get()](GObjectRef<GDBusConnection> connection, const GError*) {
        // A null connection means the bus is unavailable; the error itself is not inspected.
        if (connection) {
          watch->watch_on(std::move(connection));
        } else {
          watch->set(tray::HostState::Absent);  // no session bus: no desktop shows an icon
        }
      });
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<TrayHostWatch>(new TrayHostWatch(std::move(impl)));
}

tray::HostState TrayHostWatch::state() const { return impl_->state; }

}  // namespace platform::gtk
