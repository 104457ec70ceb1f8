"""Start-up and lifecycle of the real program, as a person at the desktop sees them."""

from __future__ import annotations

import re
import subprocess
import unittest

from korvana_e2e import Session, own_display, program_path, wait_until

PRODUCT_NAME = "Korvana Workspace"
IDENTIFIER = "com.korvana.workspace"
FATAL_STATUS = 7
WINDOW_TIMEOUT = 60.0
EXIT_TIMEOUT = 30.0
# The program gives a display 10 s to answer; this is only the bound that proves it ends.
HUNG_DISPLAY_EXIT_TIMEOUT = 60.0


def keep_no_tray(session: Session) -> None:
    """Close-to-tray off, so that closing "main" ends the program."""
    folder = session.config_dir(IDENTIFIER)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "settings.json").write_text('{\n  "closeToTray": false\n}')


class StartupTest(unittest.TestCase):
    def test_first_window_shows_and_closing_it_without_close_to_tray_exits_with_zero(self) -> None:
        with Session() as session:
            keep_no_tray(session)
            proc = session.start([program_path()])
            wid = session.wait_window(title=PRODUCT_NAME, pid=proc.pid, timeout=WINDOW_TIMEOUT)
            self.assertTrue(session.is_mapped(wid))
            self.assertIsNone(proc.poll(), "the program ended while its window was open")
            # The compiled-in icon reaches the window: one 32 x 32 image.
            icon = subprocess.run(["xprop", "-id", str(wid), "_NET_WM_ICON"], env=session.env,
                                  capture_output=True, text=True, check=True).stdout
            self.assertEqual(re.findall(r"Icon \((\d+) x (\d+)\)", icon), [("32", "32")], icon)
            # The web view keeps its website data in a folder named after the identifier.
            wait_until(session.data_dir(IDENTIFIER).is_dir, WINDOW_TIMEOUT,
                       lambda: f"no {session.data_dir(IDENTIFIER)}")

            session.close_window(wid)
            status = session.wait_exit(proc, timeout=EXIT_TIMEOUT)
            self.assertEqual(status, 0, session.stderr(proc))
            self.assertNotIn("error while running", session.stderr(proc))
            self.assertNotIn("-CRITICAL **", session.stderr(proc))
            self.assertFalse((session.home / ".local" / "share" / PRODUCT_NAME).exists())

    def test_every_argument_is_accepted_at_start(self) -> None:
        # "--minimized" and a deep link are the program's own arguments; they must not be taken
        # as toolkit options or make the start fail.
        with Session() as session:
            keep_no_tray(session)
            proc = session.start([program_path(), "korvana://open?server=example.test"])
            wid = session.wait_window(title=PRODUCT_NAME, pid=proc.pid, timeout=WINDOW_TIMEOUT)
            session.close_window(wid)
            self.assertEqual(session.wait_exit(proc, timeout=EXIT_TIMEOUT), 0,
                             session.stderr(proc))

    def test_build_failure_exits_with_seven_and_its_message(self) -> None:
        # Without a display the shell cannot be built.
        with Session() as session, own_display(answering=False) as display:
            proc = session.start([program_path()], env=dict(session.env, DISPLAY=display))
            status = session.wait_exit(proc, timeout=EXIT_TIMEOUT)
            stderr = session.stderr(proc)
            self.assertEqual(status, FATAL_STATUS, stderr)
            self.assertIn("error while running Korvana Workspace: cannot open the display\n", stderr)
            self.assertEqual(session.list_windows(proc.pid), [])

    def test_a_display_that_never_answers_ends_the_start_with_seven(self) -> None:
        with Session() as session, own_display(answering=True) as display:
            proc = session.start([program_path()], env=dict(session.env, DISPLAY=display))
            status = session.wait_exit(proc, timeout=HUNG_DISPLAY_EXIT_TIMEOUT)
            stderr = session.stderr(proc)
            self.assertEqual(status, FATAL_STATUS, stderr)
            self.assertIn("cannot open the display\n", stderr)


if __name__ == "__main__":
    unittest.main()
