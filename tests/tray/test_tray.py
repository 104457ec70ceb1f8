"""The tray end to end: the real program under its own Xvfb and private D-Bus, a fake
StatusNotifierWatcher on that bus that drives the item as a desktop's tray would, and a fake
workspace server whose page takes its title from the server."""

from __future__ import annotations

import json
import re
import unittest

from fake_tray_host import FakeTrayHost
from korvana_e2e import FakeWorkspaceServer, Session, program_path, wait_until

IDENTIFIER = "com.korvana.workspace"
PRODUCT = "Korvana Workspace"
MINIMIZED = "--minimized"
WINDOW_TIMEOUT = 60.0
LOAD_TIMEOUT = 60.0
EXIT_TIMEOUT = 30.0
LAUNCHER_TITLE = PRODUCT
ENTRY_FILE = "Korvana Workspace.desktop"
TITLE_PATH = "/title"
MENU_POINT = (200, 150)
# The workspace page polls its server for the title to show, so a test changes it at will.
PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Inbox</title></head><body>
<script>
setInterval(function () {
  fetch("/title", {cache: "no-store"}).then(function (r) { return r.text(); })
    .then(function (t) { if (t) document.title = t; }).catch(function () {});
}, 100);
</script></body></html>"""
MENU = [
    ("standard", "Open Korvana Workspace", ""),
    ("standard", "Change workspace\u2026", ""),
    ("separator", None, ""),
    ("standard", "Keep running when the window is closed", "checkmark"),
    ("standard", "Start at login", "checkmark"),
    ("separator", None, ""),
    ("standard", "Quit", ""),
]


def settings_text(origin: str) -> str:
    return ('{\n  "closeToTray": true,\n  "workspace": {\n    "origin": "' + origin + '",\n'
            '    "authHost": null,\n    "officeHost": null\n  }\n}')


def tooltip_title(host: FakeTrayHost) -> str:
    return host.item_property("ToolTip")[2]


def toggle_state(host: FakeTrayHost, label: str) -> int | None:
    return next(e["toggle-state"] for e in host.menu_entries() if e["label"] == label)


class TrayTest(unittest.TestCase):
    def test_item_tooltip_menu_and_close_to_tray(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            server.add_route("/", headers={"Content-Type": "text/html; charset=utf-8"}, body=PAGE)
            server.add_route(TITLE_PATH, body="")
            host = FakeTrayHost(session).start()
            folder = session.config_dir(IDENTIFIER)
            folder.mkdir(parents=True)
            settings = folder / "settings.json"
            settings.write_text(settings_text(server.origin))
            program = session.start([program_path(), MINIMIZED])

            host.wait_registered(WINDOW_TIMEOUT)
            self.assertEqual(host.item_property("Status"), "Active")
            self.assertEqual(host.item_property("ItemIsMenu"), False)
            pixmaps = host.item_property("IconPixmap")
            self.assertEqual(len(pixmaps), 1)
            width, height, pixels = pixmaps[0]
            self.assertGreater(width, 0)
            self.assertEqual(len(pixels), width * height * 4)
            self.assertEqual([(e["type"], e["label"], e["toggle-type"])
                              for e in host.menu_entries()], MENU)

            # "main" starts hidden and reaches the workspace page.
            main = session.wait_window("Inbox", pid=program.pid, timeout=LOAD_TIMEOUT,
                                       visible=False)
            self.assertFalse(session.is_mapped(main))
            self.assertEqual(tooltip_title(host), PRODUCT)
            server.add_route(TITLE_PATH, body="(3) Inbox")
            wait_until(lambda: tooltip_title(host) == f"{PRODUCT} (3 unread)", LOAD_TIMEOUT,
                       lambda: f"tooltip is {tooltip_title(host)!r}")

            # A left click shows "main"; its close button, with close-to-tray on, hides it.
            host.activate()
            session.wait_mapped(main, True)
            session.close_window(main)
            session.wait_mapped(main, False)
            self.assertIsNone(program.poll(), "the program keeps running")

            # Login start goes to the machine's autostart folder (root may write there).
            host.click_menu_item("Start at login")
            entry = session.machine_config_dir / "autostart" / ENTRY_FILE
            wait_until(entry.exists, EXIT_TIMEOUT, "no login-start entry was written")
            self.assertIn(f'Exec="{program_path()}" {MINIMIZED}\n', entry.read_text())
            wait_until(lambda: toggle_state(host, "Start at login") == 1, EXIT_TIMEOUT,
                       "the mark did not follow the entry")
            host.click_menu_item("Start at login")
            wait_until(lambda: not entry.exists(), EXIT_TIMEOUT, "the entry stayed")

            # Close-to-tray off: saved at once; closing "main" then ends the program with 0.
            host.click_menu_item("Keep running when the window is closed")
            wait_until(lambda: json.loads(settings.read_text())["closeToTray"] is False,
                       EXIT_TIMEOUT, lambda: f"settings.json: {settings.read_text()}")
            self.assertEqual(json.loads(settings.read_text())["workspace"]["origin"],
                             server.origin)
            host.activate()
            session.wait_mapped(main, True)
            session.close_window(main)
            self.assertEqual(session.wait_exit(program, EXIT_TIMEOUT), 0)

    def test_a_watcher_that_comes_later_gets_the_item_and_quit_ends_with_zero(self) -> None:
        with Session() as session:
            program = session.start([program_path()])
            session.wait_window(LAUNCHER_TITLE, pid=program.pid, timeout=WINDOW_TIMEOUT)
            self.assertIsNone(program.poll())

            host = FakeTrayHost(session).start()
            host.wait_registered(WINDOW_TIMEOUT)
            self.assertEqual(tooltip_title(host), PRODUCT)
            host.click_menu_item("Quit")
            self.assertEqual(session.wait_exit(program, EXIT_TIMEOUT), 0)
            self.assertNotRegex(session.stderr(program), re.compile(r"StatusNotifier|dbusmenu"))

    def test_a_host_that_asks_for_the_menu_gets_it_at_its_point(self) -> None:
        # The point is in the screen's pixels, on a scaled display too.
        for scale in ("1", "2"):
            with self.subTest(scale=scale):
                self.open_menu_at_point_and_quit(scale)

    def open_menu_at_point_and_quit(self, scale: str) -> None:
        with Session() as session:
            host = FakeTrayHost(session).start()
            program = session.start([program_path(), MINIMIZED],
                                    env=dict(session.env, GDK_SCALE=scale))
            host.wait_registered(WINDOW_TIMEOUT)
            session.wait_window(LAUNCHER_TITLE, pid=program.pid, timeout=WINDOW_TIMEOUT,
                                visible=False)
            host.context_menu(*MENU_POINT)

            def popped_up() -> list[int]:
                return [wid for wid in session.list_windows(program.pid, visible=True)
                        if session.window_geometry(wid)[:2] == MENU_POINT]

            menu = wait_until(popped_up, WINDOW_TIMEOUT,
                              lambda: f"no menu at {MENU_POINT}:\n{session.describe_windows()}")[0]
            # The last entry is "Quit".
            session.key(menu, "Up", "Return")
            self.assertEqual(session.wait_exit(program, EXIT_TIMEOUT), 0)

    def test_without_a_session_bus_the_program_runs_on_silently(self) -> None:
        with Session() as session:
            env = dict(session.env, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
            program = session.start([program_path()], env=env)
            main = session.wait_window(LAUNCHER_TITLE, pid=program.pid, timeout=WINDOW_TIMEOUT)
            self.assertIsNone(program.poll())
            self.assertNotRegex(session.stderr(program),
                                re.compile(r"StatusNotifier|dbusmenu|session bus"))
            # Close-to-tray is on, but no tray host can show the icon to come back from: the
            # window closes and the program ends as with close-to-tray off.
            session.close_window(main)
            self.assertEqual(session.wait_exit(program, EXIT_TIMEOUT), 0)


if __name__ == "__main__":
    unittest.main()
