#include "platform/toast/libnotify/desktop_notifier.h"

#include <libnotify/notify.h>

#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <utility>

#include "platform/glib/owned.h"
#include "platform/gtk/callback_guard.h"
#include "platform/toast/toast_text.h"

namespace platform::toast::libnotify {

namespace {

using glib::GObjectRef;

// The freedesktop.org Desktop Notifications Specification's action key for a click on the
// notification itself, and the capability of servers that read the body as markup.
constexpr const char* kDefaultAction = "default";
constexpr const char* kDefaultActionLabel = "Open";
constexpr const char* kBodyMarkupCapability = "body-markup";

// A server that never reports its notifications closed would otherwise have us keep them all;
// past this many the oldest is let go, and a click on it then does nothing.
constexpr std::size_t kKeptLimit = 1000;

struct Kept {
  GObjectRef<NotifyNotification> notification;
  std::function<void()> on_click;
};

std::string valid_utf8(const std::string& text) {
  const glib::GCharsPtr valid(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size())));
  return valid.get();
}

bool server_reads_markup() {
  GList* caps = notify_get_server_caps();
  const bool found = g_list_find_custom(caps, kBodyMarkupCapability,
                                        [](gconstpointer cap, gconstpointer wanted) {
                                          return g_strcmp0(static_cast<const char*>(cap),
                                                           static_cast<const char*>(wanted));
                                        }) != nullptr;
  g_list_free_full(caps, g_free);
  return found;
}

std::string error_text(const GError* error) {
  return std::string("Desktop notification error: ") +
         (error != nullptr ? error->message : "the notification server refused it");
}

}  // namespace

struct DesktopNotifier::Impl {
  std::list<Kept> kept;  // oldest first
  bool initialized = false;

  ~Impl() {
    for (Kept& entry : kept) {
      g_signal_handlers_disconnect_by_data(entry.notification.get(), this);
    }
    kept.clear();
    if (initialized) {
      notify_uninit();
    }
  }

  std::list<Kept>::iterator find(NotifyNotification* notification) {
    return std::ranges::find_if(
        kept, [notification](const Kept& entry) { return entry.notification.get() == notification; });
  }

  void keep(GObjectRef<NotifyNotification> notification, std::function<void()> on_click) {
    g_signal_connect(notification.get(), "closed", G_CALLBACK(&closed_cb), this);
    kept.push_back(Kept{std::move(notification), std::move(on_click)});
    if (kept.size() > kKeptLimit) {
      g_signal_handlers_disconnect_by_data(kept.front().notification.get(), this);
      kept.pop_front();
    }
  }

  static void action_cb(NotifyNotification* notification, char* /*action*/,
                        gpointer data) noexcept {
    gtk::guard_callback("a notification click", [&] {
      auto& self = *static_cast<Impl*>(data);
      const auto found = self.find(notification);
      if (found == self.kept.end() || !found->on_click) {
        return;
      }
      const std::function<void()> on_click = found->on_click;  // the handler may show another
      on_click();
    });
  }

  // libnotify still uses the notification after this signal, so the last reference is dropped
  // from an idle turn of the loop.
  static void closed_cb(NotifyNotification* notification, gpointer data) noexcept {
    gtk::guard_callback("a closed notification", [&] {
      auto& self = *static_cast<Impl*>(data);
      const auto found = self.find(notification);
      if (found == self.kept.end()) {
        return;
      }
      g_signal_handlers_disconnect_by_data(notification, &self);
      auto* released = new Kept(std::move(*found));
      self.kept.erase(found);
      g_idle_add_full(
          G_PRIORITY_DEFAULT_IDLE, [](gpointer) noexcept { return G_SOURCE_REMOVE; }, released,
          [](gpointer kept) noexcept { delete static_cast<Kept*>(kept); });
    });
  }
};

DesktopNotifier::DesktopNotifier() : impl_(std::make_unique<Impl>()) {}

DesktopNotifier::~DesktopNotifier() = default;

Result<void> DesktopNotifier::show(Toast toast) {
  if (!impl_->initialized) {
    if (notify_init(toast.app_id.c_str()) == FALSE) {
      return std::unexpected(error_text(nullptr));
    }
    impl_->initialized = true;
  }
  // The summary is plain text under the freedesktop.org notification protocol; the body may be
  // read as markup.
  const std::string body =
      server_reads_markup() ? escape_markup(valid_utf8(toast.body)) : valid_utf8(toast.body);
  auto notification = GObjectRef<NotifyNotification>::adopt(
      notify_notification_new(valid_utf8(toast.title).c_str(), body.c_str(), nullptr));
  notify_notification_set_app_name(notification.get(), toast.app_id.c_str());
  notify_notification_add_action(notification.get(), kDefaultAction, kDefaultActionLabel,
                                 &Impl::action_cb, impl_.get(), nullptr);
  GError* raw_error = nullptr;
  if (notify_notification_show(notification.get(), &raw_error) == FALSE) {
    const glib::GErrorPtr error(raw_error);
    return std::unexpected(error_text(error.get()));
  }
  impl_->keep(std::move(notification), std::move(toast.on_click));
  return {};
}

std::size_t DesktopNotifier::kept() const { return impl_->kept.size(); }

}  // namespace platform::toast::libnotify
