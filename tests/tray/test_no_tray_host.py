"""A desktop without a tray host, end to end under a window manager: the icon cannot be seen, so
"main" never hides into it. Its close button ends the program, "--minimized" iconifies it, and
once a host comes (a watcher that starts later, or a host registering with the watcher) the icon
is registered and the close button hides "main" again; a host that goes brings a hidden "main"
back iconified."""

from __future__ import annotations

import unittest

from fake_tray_host import FakeTrayHost
from korvana_e2e import Session, program_path, wait_until

IDENTIFIER = "com.korvana.workspace"
PRODUCT = "Korvana Workspace"
MINIMIZED = "--minimized"
WINDOW_TIMEOUT = 60.0
EXIT_TIMEOUT = 30.0
STATE_TIMEOUT = 30.0
SETTINGS = '{\n  "closeToTray": true,\n  "workspace": null\n}'
# How the desktop stands when the program starts: no watcher on the bus, or a watcher with which
# no host has registered.
DESKTOPS = ("no watcher", "a watcher without a host")


def save_settings(session: Session):
    folder = session.config_dir(IDENTIFIER)
    folder.mkdir(parents=True, exist_ok=True)
    settings = folder / "settings.json"
    settings.write_text(SETTINGS)
    return settings


def prepare_desktop(session: Session, desktop: str) -> FakeTrayHost | None:
    session.start_window_manager()
    return FakeTrayHost(session, with_host=False).start() if desktop != "no watcher" else None


class NoTrayHostTest(unittest.TestCase):
    def test_the_close_button_ends_the_program_and_keeps_the_setting(self) -> None:
        for desktop in DESKTOPS:
            with self.subTest(desktop=desktop), Session() as session:
                settings = save_settings(session)
                prepare_desktop(session, desktop)
                program = session.start([program_path()])
                main = session.wait_window(PRODUCT, pid=program.pid, timeout=WINDOW_TIMEOUT)
                session.close_window(main)
                self.assertEqual(session.wait_exit(program, EXIT_TIMEOUT), 0,
                                 session.stderr(program))
                self.assertEqual(settings.read_text(), SETTINGS)

    def test_a_minimized_start_iconifies_main(self) -> None:
        for desktop in DESKTOPS:
            with self.subTest(desktop=desktop), Session() as session:
                prepare_desktop(session, desktop)
                program = session.start([program_path(), MINIMIZED])
                main = session.wait_window(PRODUCT, pid=program.pid, timeout=WINDOW_TIMEOUT,
                                           visible=False)
                wait_until(lambda: session.wm_state(main) == "Iconic", STATE_TIMEOUT,
                           lambda: f"WM_STATE is {session.wm_state(main)}")
                self.assertIsNone(program.poll(), session.stderr(program))

    def test_a_watcher_that_starts_later_gets_the_icon_and_close_hides_again(self) -> None:
        with Session() as session:
            save_settings(session)
            session.start_window_manager()
            program = session.start([program_path()])
            main = session.wait_window(PRODUCT, pid=program.pid, timeout=WINDOW_TIMEOUT)

            host = FakeTrayHost(session).start()
            host.wait_registered(WINDOW_TIMEOUT)
            host.wait_answered(WINDOW_TIMEOUT)
            self.assert_close_hides(session, program, main)
            host.click_menu_item("Quit")
            self.assertEqual(session.wait_exit(program, EXIT_TIMEOUT), 0)

    def test_a_host_that_registers_later_lets_close_hide_again(self) -> None:
        with Session() as session:
            save_settings(session)
            host = prepare_desktop(session, "a watcher without a host")
            program = session.start([program_path()])
            main = session.wait_window(PRODUCT, pid=program.pid, timeout=WINDOW_TIMEOUT)
            host.wait_answered(WINDOW_TIMEOUT)

            host.register_host()
            host.sync()
            self.assert_close_hides(session, program, main)

    def test_a_host_that_goes_brings_the_hidden_window_back_iconified(self) -> None:
        with Session() as session:
            save_settings(session)
            session.start_window_manager()
            host = FakeTrayHost(session).start()
            program = session.start([program_path()])
            main = session.wait_window(PRODUCT, pid=program.pid, timeout=WINDOW_TIMEOUT)
            host.wait_answered(WINDOW_TIMEOUT)
            self.assert_close_hides(session, program, main)

            host.stop()
            wait_until(lambda: session.wm_state(main) == "Iconic", STATE_TIMEOUT,
                       lambda: f"WM_STATE is {session.wm_state(main)}")
            session.close_window(main)
            self.assertEqual(session.wait_exit(program, EXIT_TIMEOUT), 0, session.stderr(program))

    def assert_close_hides(self, session: Session, program, main: int) -> None:
        session.close_window(main)
        session.wait_mapped(main, False)
        self.assertNotEqual(session.wm_state(main), "Iconic")
        self.assertIsNone(program.poll(), session.stderr(program))


if __name__ == "__main__":
    unittest.main()
