// The tray item on a private session bus of its own: its connection is made off the main loop,
// so an item may be gone before the bus answers.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/glib/owned.h"
#include "platform/gtk/status_notifier_item.h"

namespace {

using platform::glib::GObjectRef;
using platform::gtk::StatusNotifierItem;

constexpr gint64 kGiveUpMicroseconds = 30 * G_USEC_PER_SEC;  // a failure guard, not a timing

// Rebuilds the bus name the item is expected to request from this process id and the sequence
// given to create. With pid 4321 and sequence 1 it gives org.kde.StatusNotifierItem-4321-1.
std::string item_bus_name(std::uint32_t sequence) {
  return "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" +
         std::to_string(sequence);
}

// Asks the bus daemon synchronously through NameHasOwner. A failed call adds a non-fatal test
// failure and returns false, so the caller goes on as if the name were unowned.
bool has_owner(GDBusConnection* connection, const std::string& name) {
  GError* raw_error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw_error);
  // Taking the error into an owning pointer right after the call frees it on every return path. It
  // stays null when the call succeeded.
  const platform::glib::GErrorPtr error(raw_error);
  if (reply == nullptr) {
    ADD_FAILURE() << error->message;
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned == TRUE;
}

// Creates an item with one menu entry and an empty image. A creation error is reported through
// EXPECT_TRUE and comes back as a null pointer, so callers can ASSERT on the result.
std::unique_ptr<StatusNotifierItem> new_item(std::uint32_t sequence) {
  auto item = StatusNotifierItem::create(
      platform::tray::TrayIconOptions{.id = "tray",
                                      .icon = platform::Image{},
                                      .tooltip = "Tip",
                                      .menu = {platform::tray::Item{"quit", "Quit"}},
                                      .menu_on_left_click = false},
      "com.example.tray", "Tray", {}, sequence);
  EXPECT_TRUE(item) << (item ? "" : item.error());
  return item ? std::move(*item) : nullptr;
}

class StatusNotifierItemTest : public testing::Test {
 protected:
  // Each test gets a private bus daemon. g_test_dbus_up points the session bus address at it, so
  // g_bus_get_sync in the test body reaches this daemon.
  void SetUp() override { g_test_dbus_up(bus_.get()); }
  void TearDown() override { g_test_dbus_down(bus_.get()); }

  // Runs the main loop, which delivers the item's connection, until `name` is owned.
  static void wait_owned(GDBusConnection* connection, const std::string& name) {
    // Computed once, so the loop below fails after about thirty seconds of polling rather than
    // hanging the run.
    const gint64 give_up = g_get_monotonic_time() + kGiveUpMicroseconds;
    while (!has_owner(connection, name)) {
      ASSERT_LT(g_get_monotonic_time(), give_up) << name << " never appeared";
      // Runs at most one ready source without blocking, then the name is queried again.
      g_main_context_iteration(nullptr, FALSE);
    }
  }

 private:
  GObjectRef<GTestDBus> bus_ = GObjectRef<GTestDBus>::adopt(g_test_dbus_new(G_TEST_DBUS_NONE));
};

TEST_F(StatusNotifierItemTest, AnItemGoneBeforeTheBusAnswersTakesNoNameAndTheNextTakesItsOwn) {
  // Destroys the first item at once while its asynchronous connection is still pending. Any late
  // answer must then not take the name for sequence 0.
  new_item(0).reset();  // its connection is still on its way
  const auto kept = new_item(1);
  ASSERT_TRUE(kept);

  GError* raw_error = nullptr;
  const auto connection =
      GObjectRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  const platform::glib::GErrorPtr error(raw_error);
  ASSERT_TRUE(connection) << error->message;
  // Proves the bus answered item 1 before sequence 0 is checked.
  wait_owned(connection.get(), item_bus_name(1));
  // Drains every pending source, so a late reply for the destroyed item has had its chance to take
  // a name before the final check.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_FALSE(has_owner(connection.get(), item_bus_name(0)));
}

}  // namespace
