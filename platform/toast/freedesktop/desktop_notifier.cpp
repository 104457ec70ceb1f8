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
#include "platform/glib/timeout.h"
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

// Notify calls to one server without its answer, whether or not their notification has failed
// meanwhile: the message bus counts each against the process's one shared connection (dbus-daemon
// refuses more than 128 by default) until the server answers it or leaves the bus.
constexpr std::size_t kMaxOutstanding = 16;
// A notification with less time left than this is not sent: the server could not answer in time,
// and the call would stay outstanding after the notification failed.
constexpr Clock::duration kLeastTimeToSend = std::chrono::seconds(5);
// No GDBus timeout (G_MAXINT), our own bound instead: a call stays outstanding until its answer or
// the server's departure, so that it is counted for as long as the bus counts it.
constexpr int kNoCallTimeout = G_MAXINT;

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

// Whether the server itself answered. The bus answers in its stead (NoReply) when the server
// leaves the bus without answering, and GDBus with an error of its own when the connection closes.
bool answered_by_server(const CallOutcome& outcome) {
  const GError* error = outcome.error.get();
  return outcome.reply ||
         (g_dbus_error_is_remote_error(error) &&
          !g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY));
}

}  // namespace

struct DesktopNotifier::Core : std::enable_shared_from_this<Core> {
  // A notification not yet sent: it waits for the bus, the server's capabilities or its turn.
  struct Unsent {
    Toast toast;
    Shown shown;
    Clock::time_point deadline;
  };
  // A notification sent to a server, until the server answers it or it leaves the bus; its page
  // may have been answered before that.
  struct Sent {
    Shown shown;  // none once answered
    std::function<void()> on_click;
    Clock::time_point deadline;
    std::uint64_t server;
  };
  struct Kept {
    std::uint32_t id = 0;
    std::function<void()> on_click;
  };
  // What an answer from the bus finds again; the core may be gone by then.
  struct NotifyCall {
    std::weak_ptr<Core> core;
    std::shared_ptr<Sent> sent;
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
  // Of the current server: what it reads (none until asked), its calls without an answer, and
  // whether one of them has outlived its notification's bound.
  std::optional<bool> reads_markup;
  bool capabilities_asked = false;
  Clock::time_point capabilities_deadline;
  std::size_t outstanding = 0;  // Notify calls
  bool unresponsive = false;
  std::deque<Unsent> unsent;               // in order of their deadlines
  std::deque<std::shared_ptr<Sent>> sent;  // pages not yet answered, in order of their deadlines
  glib::Timeout timer;
  Clock::time_point timer_due;
  std::list<Kept> kept;  // oldest first
  GObjectRef<GCancellable> cancellable = GObjectRef<GCancellable>::adopt(g_cancellable_new());

  Core() = default;
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;
  ~Core() {
    g_cancellable_cancel(cancellable.get());
    for (const guint id : subscriptions) {
      g_dbus_connection_signal_unsubscribe(bus.get(), id);
    }
  }

  [[nodiscard]] std::size_t waiting() const { return unsent.size() + sent.size(); }

  void add(Toast toast, Shown shown) {
    if (unresponsive) {
      shown(std::unexpected(error_text(kNoAnswerInTime)));
      return;
    }
    if (waiting() >= kMaxWaiting) {
      shown(std::unexpected(error_text(kTooManyWaiting)));
      return;
    }
    unsent.push_back(Unsent{std::move(toast), std::move(shown), Clock::now() + kReplyTimeout});
    advance();
  }

  // Takes the unsent notifications one step further: the bus first, then the capabilities,
  // then the server. `markup` is what the server reads, when known.
  void advance() { advance(reads_markup); }
  void advance(std::optional<bool> markup) {
    if (unresponsive) {
      fail_unsent(kAll, error_text(kNoAnswerInTime));
    } else if (!bus) {
      ask_for_bus();
    } else if (!markup) {
      ask_capabilities();
    } else {
      send_unsent(*markup);
    }
    arm_timer();
  }

  // Fails the unsent notifications from the oldest on, while `fails` holds.
  static constexpr auto kAll = [](const Unsent&) { return true; };
  template <class Fails>
  void fail_unsent(Fails fails, const std::string& why) {
    while (!unsent.empty() && fails(unsent.front())) {
      Shown shown = std::move(unsent.front().shown);
      unsent.pop_front();
      shown(std::unexpected(why));
    }
  }

  [[nodiscard]] static bool too_late_to_send(const Unsent& notification, Clock::time_point now) {
    return notification.deadline - now < kLeastTimeToSend;
  }

  void send_unsent(bool markup) {
    while (!unsent.empty() && outstanding < kMaxOutstanding) {
      Unsent next = std::move(unsent.front());
      unsent.pop_front();
      if (too_late_to_send(next, Clock::now())) {
        next.shown(std::unexpected(error_text(kNoAnswerInTime)));
        continue;
      }
      send(std::move(next), markup);
    }
  }

  void send(Unsent notification, bool markup) {
    GVariant* parameters = notify_parameters(notification.toast, markup);
    auto call = std::make_shared<Sent>(Sent{std::move(notification.shown),
                                            std::move(notification.toast.on_click),
                                            notification.deadline, server});
    sent.push_back(call);
    ++outstanding;
    g_dbus_connection_call(bus.get(), kServerName, kServerPath, kServerInterface, "Notify",
                           parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                           kNoCallTimeout, cancellable.get(), &notify_done_cb,
                           new NotifyCall{weak_from_this(), std::move(call)});
  }

  // Gives the page of a sent notification its answer, unless it has one.
  void answer(const std::shared_ptr<Sent>& call, const Result<void>& result) {
    if (!call->shown) {
      return;
    }
    const Shown shown = std::exchange(call->shown, nullptr);
    std::erase(sent, call);
    shown(result);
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
      fail_unsent(kAll, error_text(error));  // a later notification asks again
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
    capabilities_deadline = Clock::now() + kReplyTimeout;
    g_dbus_connection_call(bus.get(), kServerName, kServerPath, kServerInterface,
                           "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                           G_DBUS_CALL_FLAGS_NONE, kNoCallTimeout, cancellable.get(),
                           &capabilities_cb, new CapabilitiesCall{weak_from_this(), server});
  }

  // The earliest moment something is due: a notification that can no longer be sent, a sent one
  // past its bound, or a capabilities call past its own.
  [[nodiscard]] std::optional<Clock::time_point> next_due() const {
    std::optional<Clock::time_point> due;
    const auto consider = [&due](Clock::time_point at) {
      due = due ? std::min(*due, at) : at;
    };
    if (!unsent.empty()) {
      consider(unsent.front().deadline - kLeastTimeToSend);
    }
    if (!sent.empty()) {
      consider(sent.front()->deadline);
    }
    if (capabilities_asked && !unresponsive) {
      consider(capabilities_deadline);
    }
    return due;
  }

  void arm_timer() {
    const std::optional<Clock::time_point> due = next_due();
    if (timer.running() && (!due || *due < timer_due)) {
      timer.stop();
    }
    if (timer.running() || !due) {
      return;
    }
    timer_due = *due;
    const auto left = std::max(*due - Clock::now(), Clock::duration::zero());
    timer.start(std::chrono::ceil<std::chrono::milliseconds>(left), &timer_cb, this);
  }

  // A call past its notification's bound makes its server unresponsive: what waits for it and
  // what comes until it answers fails at once.
  void expire() {
    const auto now = Clock::now();
    if (capabilities_asked && capabilities_deadline <= now) {
      unresponsive = true;
    }
    while (!sent.empty() && sent.front()->deadline <= now) {
      const std::shared_ptr<Sent> call = sent.front();
      unresponsive = unresponsive || call->server == server;
      answer(call, std::unexpected(error_text(kNoAnswerInTime)));
    }
    const auto fails = [this, now](const Unsent& next) {
      return unresponsive || too_late_to_send(next, now);
    };
    fail_unsent(fails, error_text(kNoAnswerInTime));
  }

  // A call to the current server has ended. A server that answered it is responsive again; so is
  // one with nothing left in flight, whose calls the bus ended for it (a bus with a reply timeout
  // of its own): nothing else could ever clear it, and it is tried again within the same bounds.
  void call_ended(const CallOutcome& outcome) {
    if (answered_by_server(outcome) || (outstanding == 0 && !capabilities_asked)) {
      unresponsive = false;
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
      if (!core || call->server != core->server) {
        return;  // what an earlier server reads says nothing of the current one
      }
      core->capabilities_asked = false;
      core->call_ended(outcome);
      // A server that cannot say what it reads gets plain text, and is asked again next time.
      if (outcome.reply) {
        core->reads_markup = lists_markup(outcome.reply.get());
      }
      core->advance(core->reads_markup.value_or(false));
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
      // Calls to a server replaced meanwhile are no longer counted, and its ids would name
      // another's notification.
      const bool current = call->sent->server == core->server;
      if (current) {
        --core->outstanding;
        core->call_ended(outcome);
      }
      if (outcome.reply) {
        guint32 id = 0;
        g_variant_get(outcome.reply.get(), "(u)", &id);
        if (current) {
          core->keep(id, std::move(call->sent->on_click));
        }
        core->answer(call->sent, {});
      } else {
        core->answer(call->sent, std::unexpected(error_text(outcome.error.get())));
      }
      core->advance();
    });
  }

  // A server that goes away takes its notifications and its calls with it; the next one is
  // asked anew what it reads, and numbers its notifications afresh.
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
      const std::shared_ptr<Core> keep_alive = self.shared_from_this();
      ++self.server;
      self.reads_markup.reset();
      self.capabilities_asked = false;
      self.outstanding = 0;
      self.unresponsive = false;
      self.kept.clear();
      self.advance();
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

  static gboolean timer_cb(gpointer data) noexcept {
    return gtk::guard_callback("a notification's time limit", [&] {
      auto& self = *static_cast<Core*>(data);
      const std::shared_ptr<Core> keep_alive = self.shared_from_this();
      self.timer.fired();
      self.expire();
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
