"""A fake desktop notification server (org.freedesktop.Notifications) for the private session bus.

Run as a program it serves the freedesktop.org Desktop Notifications interface on the session
bus of its environment and writes one JSON line to stdout per event:
    {"event": "ready"}                      the name is owned
    {"event": "capabilities"}               GetCapabilities was called
    {"event": "notify", "id", "app_name", "replaces_id", "app_icon", "summary", "body",
     "actions", "hints", "expire_timeout", "time"}   time: time.time() when the call arrived
It never closes a notification by itself. A test drives it through a second interface on the
same object, org.korvana.test.FakeNotifications: InvokeAction(u id, s key) and Close(u id,
u reason) emit the standard signals. With --plain it does not advertise "body-markup". With
--hold it answers GetCapabilities but holds every Notify call without an answer, until the test
gives one with Answer(u id) (a hung server, when it never does), or ends it with EndUnanswered(u id)
as a bus with a reply timeout ends a call that waited too long. Each lets another take its name
over; with --replace it takes the name over from a running one, which stays on the bus without
it, as desktop notification servers started with their own replace option do.

In a test: FakeNotificationServer(session, markup=True, hold=False, replace=False) starts it as a
program of the session:
    server.start()                      waits until the name is owned
    server.stop()                       ends it; the name loses its owner
    server.notifications()              the Notify calls so far, as dicts (see above)
    server.wait_notifications(count, timeout)
    server.capability_requests()        how many GetCapabilities calls came
    server.invoke_action(id, key="default"), server.close(id, reason=2)
    server.answer(id)                   answers the held Notify call of that notification
    server.end_unanswered(id)           ends it with the bus's NoReply error instead
"""

from __future__ import annotations

import argparse
import sys
import time
from pathlib import Path
from typing import Any

from fake_service import FakeServiceProgram, emit

BUS_NAME = "org.freedesktop.Notifications"
OBJECT_PATH = "/org/freedesktop/Notifications"
INTERFACE = "org.freedesktop.Notifications"
CONTROL_INTERFACE = "org.korvana.test.FakeNotifications"
CLOSED_DISMISSED = 2
DEFAULT_TIMEOUT = 30.0
NO_REPLY = "org.freedesktop.DBus.Error.NoReply"


def serve(markup: bool, hold: bool, replace: bool) -> None:
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()

    class Server(dbus.service.Object):
        def __init__(self) -> None:
            super().__init__(bus, OBJECT_PATH)
            self._last_id = 0
            self._held = {}

        @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
        def GetCapabilities(self):  # noqa: N802 - D-Bus names
            emit({"event": "capabilities"})
            caps = ["actions", "body"]
            if markup:
                caps.append("body-markup")
            return caps

        @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u",
                             async_callbacks=("reply", "error"))
        def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints,  # noqa: N802
                   expire_timeout, reply, error):
            arrived = time.time()
            if replaces_id:
                notification_id = int(replaces_id)
            else:
                self._last_id += 1
                notification_id = self._last_id
            emit({"event": "notify", "id": notification_id, "app_name": str(app_name),
                   "replaces_id": int(replaces_id), "app_icon": str(app_icon),
                   "summary": str(summary), "body": str(body),
                   "actions": [str(a) for a in actions],
                   "hints": {str(k): str(v) for k, v in hints.items()},
                   "expire_timeout": int(expire_timeout), "time": arrived})
            if hold:
                self._held[notification_id] = (reply, error)
            else:
                reply(dbus.UInt32(notification_id))

        @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
        def CloseNotification(self, notification_id):  # noqa: N802
            self.NotificationClosed(notification_id, dbus.UInt32(3))

        @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
        def GetServerInformation(self):  # noqa: N802
            return ("korvana-fake-notifications", "korvana", "1.0", "1.2")

        @dbus.service.signal(INTERFACE, signature="uu")
        def NotificationClosed(self, notification_id, reason):  # noqa: N802
            pass

        @dbus.service.signal(INTERFACE, signature="us")
        def ActionInvoked(self, notification_id, action_key):  # noqa: N802
            pass

        @dbus.service.method(CONTROL_INTERFACE, in_signature="us", out_signature="")
        def InvokeAction(self, notification_id, action_key):  # noqa: N802
            self.ActionInvoked(notification_id, action_key)

        @dbus.service.method(CONTROL_INTERFACE, in_signature="uu", out_signature="")
        def Close(self, notification_id, reason):  # noqa: N802
            self.NotificationClosed(notification_id, reason)

        @dbus.service.method(CONTROL_INTERFACE, in_signature="u", out_signature="")
        def Answer(self, notification_id):  # noqa: N802
            reply, _ = self._held.pop(int(notification_id))
            reply(dbus.UInt32(notification_id))

        @dbus.service.method(CONTROL_INTERFACE, in_signature="u", out_signature="")
        def EndUnanswered(self, notification_id):  # noqa: N802
            _, error = self._held.pop(int(notification_id))
            error(dbus.exceptions.DBusException("no reply within the bus's time", name=NO_REPLY))

    server = Server()
    name = dbus.service.BusName(BUS_NAME, bus, allow_replacement=True, replace_existing=replace,
                                do_not_queue=True)
    emit({"event": "ready"})
    try:
        GLib.MainLoop().run()
    finally:
        del name, server


class FakeNotificationServer(FakeServiceProgram):
    """The fake server as a program of a korvana_e2e Session; see the module docstring."""

    def __init__(self, session: Any, markup: bool = True, hold: bool = False,
                 replace: bool = False) -> None:
        argv = [sys.executable, str(Path(__file__).resolve())]
        if not markup:
            argv.append("--plain")
        if hold:
            argv.append("--hold")
        if replace:
            argv.append("--replace")
        super().__init__(session, argv, "the fake notification server")

    def notifications(self) -> list[dict[str, Any]]:
        return [r for r in self.records() if r["event"] == "notify"]

    def capability_requests(self) -> int:
        return sum(1 for r in self.records() if r["event"] == "capabilities")

    def wait_notifications(self, count: int, timeout: float = DEFAULT_TIMEOUT) -> list[dict[str, Any]]:
        from korvana_e2e import wait_until

        def enough() -> list[dict[str, Any]] | None:
            found = self.notifications()
            return found if len(found) >= count else None

        return wait_until(enough, timeout,
                          lambda: f"{count} notification(s) expected, "
                                  f"got {self.notifications()}\n{self._session.describe_programs()}")

    def _control(self):
        import dbus

        return dbus.Interface(self.connection().get_object(BUS_NAME, OBJECT_PATH),
                              CONTROL_INTERFACE)

    def invoke_action(self, notification_id: int, key: str = "default") -> None:
        self._control().InvokeAction(notification_id, key)

    def close(self, notification_id: int, reason: int = CLOSED_DISMISSED) -> None:
        self._control().Close(notification_id, reason)

    def answer(self, notification_id: int) -> None:
        self._control().Answer(notification_id)

    def end_unanswered(self, notification_id: int) -> None:
        self._control().EndUnanswered(notification_id)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--plain", action="store_true", help='do not advertise "body-markup"')
    parser.add_argument("--hold", action="store_true", help="answer no Notify call until told")
    parser.add_argument("--replace", action="store_true", help="take the name from a running one")
    args = parser.parse_args()
    serve(markup=not args.plain, hold=args.hold, replace=args.replace)


if __name__ == "__main__":
    main()
