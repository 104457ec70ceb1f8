#include "platform/toast/freedesktop/desktop_notifier.h"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dbus/session_bus.h"
#include "platform/glib/owned.h"
#include "platform/gtk/callback_guard.h"
#include "platform/toast/toast_text.h"

namespace platform::toast::freedesktop {

namespace {

using glib::GObjectRef;
using Clock = std::chrono::steady_clock;

// The freedesktop.org Desktop Notifications Specification.
constexpr const char* kServerName = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
constexpr const char* kServerInterface = "org.freedesktop.Notifications";
// The action key of a click on the notification itself, and the capability of servers that
// read the body as markup.
constexpr std::string_view kDefaultAction = "default";
constexpr const char* kDefaultActionLabel = "Open";
constexpr std::string_view kBodyMarkupCapability = "body-markup";
constexpr const char* kSenderPidHint = "sender-pid";
constexpr std::uint32_t kNewNotification = 0;  // replaces no earlier one
constexpr const char* kNoIcon = "";
constexpr std::int32_t kServerChoosesExpiry = -1;

// The message bus itself, which reports each change of a name's owner.
constexpr const char* kBusName = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kBusInterface = "org.freedesktop.DBus";

// Notify calls sent at one time, the rest waiting their turn: the message bus limits how many
// calls of one connection may wait for answers, and the connection is the process's shared one.
constexpr std::size_t kMaxSending = 16;

// A server that never reports its notifications closed would otherwise have us keep them all;
// past this many the oldest is let go, and a click on it then does nothing.
constexpr std::size_t kKeptLimit = 1000;

constexpr std::string_view kNoAnswerInTime = "the notification server did not answer in time";
constexpr std::string_view kTooManyWaiting =
    "too many notifications are waiting for the notification server";

std::string error_text(std::string_view why) {
  return "Desktop notification error: " + std::string(why);
}

std::string error_text(const GError* error) {
  if (error == nullptr) {
    return error_text("the notification server refused it");
  }
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return error_text(kNoAnswerInTime);
  }
  return error_text(error->message);
}

std::string valid_utf8(const std::string& text) {
  const glib::GCharsPtr valid(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size())));
  return valid.get();
}

bool lists_markup(GVariant* capabilities_reply) {
  GVariantIter* names = nullptr;
  g_variant_get(capabilities_reply, "(as)", &names);
  bool found = false;
  const gchar* name = nullptr;
  while (g_variant_iter_next(names, "&s", &name)) {
    found = found || kBodyMarkupCapability == name;
  }
  g_variant_iter_free(names);
  return found;
}

// The Notify call's arguments, in the order the Desktop Notifications protocol gives them.
GVariant* notify_parameters(const Toast& toast, bool markup) {
  const std::string title = valid_utf8(toast.title);
  // The protocol reads the summary as plain text; the body may be read as markup.
  const std::string body =
      markup ? escape_markup(valid_utf8(toast.body)) : valid_utf8(toast.body);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", std::string(kDefaultAction).c_str());
  g_variant_builder_add(&actions, "s", kDefaultActionLabel);
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", kSenderPidHint,
                        g_variant_new_int64(static_cast<gint64>(::getpid())));
  return g_variant_new("(susssasa{sv}i)", toast.app_id.c_str(), kNewNotification, kNoIcon,
                       title.c_str(), body.c_str(), &actions, &hints, kServerChoosesExpiry);
}

// A method call's reply, or why there is none.
struct CallOutcome {
  glib::GVariantPtr reply;
  glib::GErrorPtr error;
};

CallOutcome finish_call(GObject* connection, GAsyncResult* result) {
  GError* raw_error = nullptr;
  glib::GVariantPtr reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &raw_error));
  return CallOutcome{std::move(reply), glib::GErrorPtr(raw_error)};
}

int milliseconds(Clock::duration span) {
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(span).count());
}

}  // namespace

struct DesktopNotifier::Core : std::enable_shared_from_this<Core> {
  // A notification not yet sent: it waits for the bus, the server's capabilities or its turn.
  struct Unsent {
    Toast toast;
    Shown shown;
    Clock::time_point deadline;
  };
  struct Kept {
    std::uint32_t id = 0;
    std::function<void()> on_click;
  };
  // What an answer from the bus finds again; the core may be gone by then.
  struct NotifyCall {
    std::weak_ptr<Core> core;
    Shown shown;
    std::function<void()> on_click;
    std::uint64_t server;
  };
  struct CapabilitiesCall {
    std::weak_ptr<Core> core;
    std::uint64_t server;
  };

  GObjectRef<GDBusConnection> bus;
  std::unique_ptr<dbus::SessionBusRequest> bus_request;  // while the bus is asked for
  std::vector<guint> subscriptions;
  // Counts the servers seen: an answer about an earlier one is not kept.
  std::uint64_t server = 0;
  std::optional<bool> reads_markup;  // of the current server; none until asked
  bool capabilities_asked = false;
  std::deque<Unsent> unsent;  // in order of their deadlines
  guint unsent_timer = 0;
  std::size_t sending = 0;  // Notify calls without an answer yet
  std::list<Kept> kept;     // oldest first
  GObjectRef<GCancellable> cancellable = GObjectRef<GCancellable>::adopt(g_cancellable_new());

  Core() = default;
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;
  ~Core() {
    g_cancellable_cancel(cancellable.get());
    for (const guint id : subscriptions) {
      g_dbus_connection_signal_unsubscribe(bus.get(), id);
    }
    if (unsent_timer != 0) {
      g_source_remove(unsent_timer);
    }
  }

  [[nodiscard]] std::size_t waiting() const { return unsent.size() + sending; }

  void add(Toast toast, Shown shown) {
    if (waiting() >= kMaxWaiting) {
      shown(std::unexpected(error_text(kTooManyWaiting)));
      return;
    }
    unsent.push_back(Unsent{std::move(toast), std::move(shown), Clock::now() + kReplyTimeout});
    advance();
  }

  // Takes the unsent notifications one step further: the bus first, then the capabilities,
  // then the server.
  void advance() {
    if (!bus) {
      ask_for_bus();
    } else if (!reads_markup) {
      ask_capabilities();
    } else {
      send_unsent(*reads_markup);
    }
    arm_timer();
  }

  void fail_unsent(const std::string& why) {
    while (!unsent.empty()) {
      Shown shown = std::move(unsent.front().shown);
      unsent.pop_front();
      shown(std::unexpected(why));
    }
  }

  void send_unsent(bool markup) {
    while (!unsent.empty() && sending < kMaxSending) {
      Unsent next = std::move(unsent.front());
      unsent.pop_front();
      const auto left = next.deadline - Clock::now();
      if (left <= Clock::duration::zero()) {
        next.shown(std::unexpected(error_text(kNoAnswerInTime)));
        continue;
      }
      send(std::move(next), markup, milliseconds(left));
    }
  }

  void send(Unsent notification, bool markup, int timeout_ms) {
    GVariant* parameters = notify_parameters(notification.toast, markup);
    ++sending;
    g_dbus_connection_call(bus.get(), kServerName, kServerPath, kServerInterface, "Notify",
                           parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, timeout_ms,
                           cancellable.get(), &notify_done_cb,
                           new NotifyCall{weak_from_this(), std::move(notification.shown),
                                          std::move(notification.toast.on_click), server});
  }

  void ask_for_bus() {
    if (bus_request) {
      return;
    }
    bus_request = std::make_unique<dbus::SessionBusRequest>(
        [this](GObjectRef<GDBusConnection> connection, const GError* error) {
          const std::shared_ptr<Core> self = shared_from_this();  // the answers may drop it
          bus_request.reset();
          bus_ready(std::move(connection), error);
        });
  }

  void bus_ready(GObjectRef<GDBusConnection> connection, const GError* error) {
    if (!connection) {
      fail_unsent(error_text(error));  // a later notification asks again
      arm_timer();
      return;
    }
    bus = std::move(connection);
    subscribe();
    advance();
  }

  void ask_capabilities() {
    if (capabilities_asked) {
      return;
    }
    capabilities_asked = true;
    g_dbus_connection_call(bus.get(), kServerName, kServerPath, kServerInterface,
                           "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                           G_DBUS_CALL_FLAGS_NONE, milliseconds(kReplyTimeout), cancellable.get(),
                           &capabilities_cb, new CapabilitiesCall{weak_from_this(), server});
  }

  // The unsent notifications' own bound, for as long as the bus, the capabilities or the calls
  // before them keep them.
  void arm_timer() {
    if (unsent.empty()) {
      if (unsent_timer != 0) {
        g_source_remove(std::exchange(unsent_timer, 0));
      }
      return;
    }
    if (unsent_timer != 0) {
      return;
    }
    const auto left = std::max(unsent.front().deadline - Clock::now(), Clock::duration::zero());
    unsent_timer = g_timeout_add(static_cast<guint>(milliseconds(left)), &unsent_timer_cb, this);
  }

  void expire_unsent() {
    const auto now = Clock::now();
    while (!unsent.empty() && unsent.front().deadline <= now) {
      Shown shown = std::move(unsent.front().shown);
      unsent.pop_front();
      shown(std::unexpected(error_text(kNoAnswerInTime)));
    }
  }

  void keep(std::uint32_t id, std::function<void()> on_click) {
    kept.push_back(Kept{id, std::move(on_click)});
    if (kept.size() > kKeptLimit) {
      kept.pop_front();
    }
  }

  std::list<Kept>::iterator find(std::uint32_t id) {
    return std::ranges::find_if(kept, [id](const Kept& entry) { return entry.id == id; });
  }

  void subscribe() {
    subscriptions.push_back(g_dbus_connection_signal_subscribe(
        bus.get(), kBusName, kBusInterface, "NameOwnerChanged", kBusPath, kServerName,
        G_DBUS_SIGNAL_FLAGS_NONE, &owner_changed_cb, this, nullptr));
    subscriptions.push_back(g_dbus_connection_signal_subscribe(
        bus.get(), kServerName, kServerInterface, "ActionInvoked", kServerPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &action_invoked_cb, this, nullptr));
    subscriptions.push_back(g_dbus_connection_signal_subscribe(
        bus.get(), kServerName, kServerInterface, "NotificationClosed", kServerPath, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &closed_cb, this, nullptr));
  }

  static void capabilities_cb(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    gtk::guard_callback("a notification server's capabilities", [&] {
      const std::unique_ptr<CapabilitiesCall> call(static_cast<CapabilitiesCall*>(data));
      const CallOutcome outcome = finish_call(source, result);
      const std::shared_ptr<Core> core = call->core.lock();
      if (!core) {
        return;
      }
      core->capabilities_asked = false;
      if (call->server != core->server) {
        // The server changed meanwhile: what the old one reads says nothing of the new one.
        core->advance();
        return;
      }
      // A server that cannot say what it reads gets plain text, and is asked again next time.
      bool markup = false;
      if (outcome.reply) {
        markup = lists_markup(outcome.reply.get());
        core->reads_markup = markup;
      }
      core->send_unsent(markup);
      core->arm_timer();
    });
  }

  static void notify_done_cb(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    gtk::guard_callback("a notification's answer", [&] {
      const std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
      const CallOutcome outcome = finish_call(source, result);
      const std::shared_ptr<Core> core = call->core.lock();
      if (!core) {
        return;
      }
      --core->sending;
      if (outcome.reply) {
        guint32 id = 0;
        g_variant_get(outcome.reply.get(), "(u)", &id);
        // A server replaced meanwhile numbers afresh: its ids would name another's notification.
        if (call->server == core->server) {
          core->keep(id, std::move(call->on_click));
        }
        call->shown({});
      } else {
        call->shown(std::unexpected(error_text(outcome.error.get())));
      }
      core->advance();
    });
  }

  // A server that goes away takes its notifications with it; the next one is asked anew what it
  // reads, and numbers its notifications afresh.
  static void owner_changed_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar*, GVariant* parameters, gpointer data) noexcept {
    gtk::guard_callback("a notification server's change", [&] {
      auto& self = *static_cast<Core*>(data);
      const gchar* name = nullptr;
      const gchar* old_owner = nullptr;
      const gchar* new_owner = nullptr;
      g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
      if (old_owner[0] == '\0') {
        return;  // a first owner: what was asked meanwhile was asked of it
      }
      ++self.server;
      self.reads_markup.reset();
      self.kept.clear();
    });
  }

  static void action_invoked_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar*, GVariant* parameters, gpointer data) noexcept {
    gtk::guard_callback("a notification click", [&] {
      auto& self = *static_cast<Core*>(data);
      if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        return;  // not the signal the protocol defines: nothing to read
      }
      guint32 id = 0;
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      if (kDefaultAction != action) {
        return;
      }
      const auto found = self.find(id);
      if (found == self.kept.end() || !found->on_click) {
        return;
      }
      const std::function<void()> on_click = found->on_click;  // the handler may show another
      on_click();
    });
  }

  static void closed_cb(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer data) noexcept {
    gtk::guard_callback("a closed notification", [&] {
      auto& self = *static_cast<Core*>(data);
      if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        return;
      }
      guint32 id = 0;
      guint32 reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      const auto found = self.find(id);
      if (found != self.kept.end()) {
        self.kept.erase(found);
      }
    });
  }

  static gboolean unsent_timer_cb(gpointer data) noexcept {
    return gtk::guard_callback("a notification's time limit", [&] {
      auto& self = *static_cast<Core*>(data);
      self.unsent_timer = 0;
      self.expire_unsent();
      self.arm_timer();
      return G_SOURCE_REMOVE;
    });
  }
};

DesktopNotifier::DesktopNotifier() : core_(std::make_shared<Core>()) {}

DesktopNotifier::~DesktopNotifier() = default;

void DesktopNotifier::show(Toast toast, Shown shown) { core_->add(std::move(toast), std::move(shown)); }

std::size_t DesktopNotifier::kept() const { return core_->kept.size(); }

}  // namespace platform::toast::freedesktop
