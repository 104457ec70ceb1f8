"""A fake StatusNotifierWatcher (the desktop's tray host) for the private session bus.

Run as a program it owns org.kde.StatusNotifierWatcher on the session bus of its environment and
writes one JSON line to stdout per event:
    {"event": "ready"}                              the name is owned
    {"event": "registered", "service", "sender"}    RegisterStatusNotifierItem was called
    {"event": "host", "service"}                    RegisterStatusNotifierHost was called
    {"event": "asked", "sender"}                    IsStatusNotifierHostRegistered was read
With the argument --without-host it starts as a watcher that no host has registered with yet
(IsStatusNotifierHostRegistered false) until RegisterStatusNotifierHost is called.

In a test: FakeTrayHost(session) starts it as a program of the session:
    FakeTrayHost(session, with_host=False)   a watcher with no host registered yet
    host.start()                     waits until the name is owned
    host.register_host()             a host registers with the watcher, which signals it
    host.stop()                      the watcher quits, and its name leaves the bus
    host.wait_answered()             returns once the registered item's program has taken in the
                                     watcher's answer to whether a host is registered
    host.sync()                      returns once the item's program has handled everything the
                                     watcher sent it before
    host.wait_registered(timeout)    the item's service (its bus name), once it registered
    host.item_property(name)         a property of the registered org.kde.StatusNotifierItem
    host.activate(), host.context_menu(x, y)   the item's methods, as a left or right click does
    host.menu_entries()              the item's com.canonical.dbusmenu menu, as a list of dicts
                                     {"id", "label", "type", "toggle-type", "toggle-state"}
    host.click_menu_item(label)      the "clicked" event on the entry with that label
"""

from __future__ import annotations

import sys
from pathlib import Path
from typing import Any

from fake_service import FakeServiceProgram, emit

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
WATCHER_INTERFACE = "org.kde.StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
PROPERTIES_INTERFACE = "org.freedesktop.DBus.Properties"
ROOT_MENU_ID = 0
WHOLE_TREE = -1
PROTOCOL_VERSION = 0
DEFAULT_TIMEOUT = 30.0
WITHOUT_HOST = "--without-host"


def serve(with_host: bool) -> None:
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()

    class Watcher(dbus.service.Object):
        def __init__(self) -> None:
            super().__init__(bus, WATCHER_PATH)
            self._items: list[str] = []
            self._host_registered = with_host

        @dbus.service.method(WATCHER_INTERFACE, in_signature="s", out_signature="",
                             sender_keyword="sender")
        def RegisterStatusNotifierItem(self, service, sender=None):  # noqa: N802 - D-Bus names
            self._items.append(str(service))
            emit({"event": "registered", "service": str(service), "sender": str(sender)})
            self.StatusNotifierItemRegistered(service)

        @dbus.service.method(WATCHER_INTERFACE, in_signature="s", out_signature="")
        def RegisterStatusNotifierHost(self, service):  # noqa: N802
            self._host_registered = True
            emit({"event": "host", "service": str(service)})
            self.StatusNotifierHostRegistered()

        @dbus.service.signal(WATCHER_INTERFACE, signature="")
        def StatusNotifierHostRegistered(self):  # noqa: N802
            pass

        @dbus.service.signal(WATCHER_INTERFACE, signature="s")
        def StatusNotifierItemRegistered(self, service):  # noqa: N802
            pass

        @dbus.service.method(PROPERTIES_INTERFACE, in_signature="ss", out_signature="v",
                             sender_keyword="sender")
        def Get(self, interface, name, sender=None):  # noqa: N802
            if name == "IsStatusNotifierHostRegistered":
                emit({"event": "asked", "sender": str(sender)})
            return self.GetAll(interface)[name]

        @dbus.service.method(PROPERTIES_INTERFACE, in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):  # noqa: N802
            return {"RegisteredStatusNotifierItems": dbus.Array(self._items, signature="s"),
                    "IsStatusNotifierHostRegistered": dbus.Boolean(self._host_registered),
                    "ProtocolVersion": dbus.Int32(PROTOCOL_VERSION)}

    watcher = Watcher()
    name = dbus.service.BusName(WATCHER_NAME, bus, do_not_queue=True)
    emit({"event": "ready"})
    try:
        GLib.MainLoop().run()
    finally:
        del name, watcher


def _plain(value: Any) -> Any:
    """dbus-python values as plain Python ones."""
    import dbus

    if isinstance(value, (dbus.Array, list)):
        return [_plain(v) for v in value]
    if isinstance(value, (dbus.Struct, tuple)):
        return tuple(_plain(v) for v in value)
    if isinstance(value, dbus.Dictionary):
        return {str(k): _plain(v) for k, v in value.items()}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, (dbus.Byte, dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Int16,
                          dbus.UInt16)):
        return int(value)
    return value


class FakeTrayHost(FakeServiceProgram):
    """The fake watcher as a program of a korvana_e2e Session; see the module docstring."""

    def __init__(self, session: Any, with_host: bool = True) -> None:
        super().__init__(session, [sys.executable, str(Path(__file__).resolve()),
                                   *([] if with_host else [WITHOUT_HOST])], "the fake tray host")

    def register_host(self) -> None:
        self.connection().get_object(WATCHER_NAME, WATCHER_PATH, introspect=False) \
            .RegisterStatusNotifierHost("org.kde.StatusNotifierHost-test",
                                        dbus_interface=WATCHER_INTERFACE, signature="s")

    def registrations(self) -> list[dict[str, Any]]:
        return [r for r in self.records() if r["event"] == "registered"]

    def wait_registered(self, timeout: float = DEFAULT_TIMEOUT) -> str:
        from korvana_e2e import wait_until

        found = wait_until(self.registrations, timeout,
                           lambda: "no StatusNotifierItem registered\n"
                                   + self._session.describe_programs())
        return found[-1]["service"]

    def sync(self) -> None:
        # The bus keeps each connection's messages in order, and the program handles its own in
        # order: what the watcher sent the program before it answered the first call below
        # reaches the program before the second call does.
        import dbus

        watcher = self.connection().get_object(WATCHER_NAME, WATCHER_PATH, introspect=False)
        dbus.Interface(watcher, PROPERTIES_INTERFACE).Get(WATCHER_INTERFACE, "ProtocolVersion")
        self.item_property("Status")

    def wait_answered(self, timeout: float = DEFAULT_TIMEOUT) -> None:
        from korvana_e2e import wait_until

        self.wait_registered(timeout)
        sender = self.registrations()[-1]["sender"]
        wait_until(lambda: any(r["event"] == "asked" and r["sender"] == sender
                               for r in self.records()), timeout,
                   lambda: f"{sender} never asked whether a host is registered:\n"
                           + self._session.describe_programs())
        self.sync()

    def _item(self):
        service = self.wait_registered()
        return self.connection().get_object(service, ITEM_PATH, introspect=False)

    def item_property(self, name: str) -> Any:
        import dbus

        properties = dbus.Interface(self._item(), PROPERTIES_INTERFACE)
        return _plain(properties.Get(ITEM_INTERFACE, name))

    def activate(self) -> None:
        self._item().Activate(0, 0, dbus_interface=ITEM_INTERFACE, signature="ii")

    def context_menu(self, x: int = 0, y: int = 0) -> None:
        self._item().ContextMenu(x, y, dbus_interface=ITEM_INTERFACE, signature="ii")

    def _menu(self):
        service = self.wait_registered()
        path = self.item_property("Menu")
        return self.connection().get_object(service, path, introspect=False)

    def menu_entries(self) -> list[dict[str, Any]]:
        _, layout = self._menu().GetLayout(ROOT_MENU_ID, WHOLE_TREE, [],
                                           dbus_interface=MENU_INTERFACE, signature="iias")
        entries = []
        for child in layout[2]:
            entry_id, props, _ = child
            props = _plain(props)
            entries.append({"id": int(entry_id), "label": props.get("label"),
                            "type": props.get("type", "standard"),
                            "toggle-type": props.get("toggle-type", ""),
                            "toggle-state": props.get("toggle-state")})
        return entries

    def click_menu_item(self, label: str) -> None:
        import dbus

        matches = [e for e in self.menu_entries() if e["label"] == label]
        if len(matches) != 1:
            raise AssertionError(f"menu entry {label!r}: found {matches} in {self.menu_entries()}")
        self._menu().Event(matches[0]["id"], "clicked", dbus.Int32(0, variant_level=1),
                           dbus.UInt32(0), dbus_interface=MENU_INTERFACE, signature="isvu")


if __name__ == "__main__":
    serve(WITHOUT_HOST not in sys.argv[1:])
