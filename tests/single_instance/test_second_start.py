"""One copy per user, end to end: a second start hands its command line to the running copy and
ends with 0 before it touches the display; its link reaches the launcher page or the workspace;
a copy killed outright never blocks the next start."""

from __future__ import annotations

import os
import re
import signal
import unittest
from pathlib import Path

from korvana_e2e import (FakeWorkspaceServer, HarnessError, Session, own_display, program_path,
                         wait_until)

PRODUCT_NAME = "Korvana Workspace"
WORKSPACE_WINDOW_TITLE = re.compile(r"^(Korvana Workspace|Workspace)$")
PROGRAM_NAME = "korvana-workspace"
IDENTIFIER = "com.korvana.workspace"
WORKSPACE_INFO_PATH = "/api/workspace-info"
MINIMIZED = "--minimized"
WINDOW_TIMEOUT = 60.0
LOAD_TIMEOUT = 60.0
EXIT_TIMEOUT = 30.0
# How long one press of Return waits for the probe before pressing again.
PROBE_WAIT = 4.0


def settings_text(origin: str) -> str:
    return ('{\n  "closeToTray": true,\n  "workspace": {\n    "origin": "' + origin + '",\n'
            '    "authHost": null,\n    "officeHost": null\n  }\n}')


def command_line(pid: int) -> list[str]:
    return Path(f"/proc/{pid}/cmdline").read_bytes().decode().split("\0")[:-1]


class SecondStartTest(unittest.TestCase):
    def socket_path(self, session: Session) -> Path:
        return Path(session.env["XDG_RUNTIME_DIR"]) / f"{IDENTIFIER}-sic"

    def start_first(self, session: Session, *args: str, visible: bool = True):
        proc = session.start([program_path(), *args])
        wid = session.wait_window(title=WORKSPACE_WINDOW_TITLE, pid=proc.pid,
                                  timeout=WINDOW_TIMEOUT, visible=visible)
        return proc, wid

    def hand_over(self, session: Session, *args: str, env: dict[str, str] | None = None) -> None:
        second = session.start([program_path(), *args], env=env or session.env)
        self.assertEqual(session.wait_exit(second, timeout=EXIT_TIMEOUT), 0, session.stderr(second))
        self.assertEqual(session.list_windows(second.pid), [])

    def submit_until_probed(self, session: Session, server: FakeWorkspaceServer, wid: int) -> None:
        """Presses Return on the setup screen until the probe of the address reaches `server`."""
        def probed() -> bool:
            session.key(wid, "Return")
            try:
                server.wait_request(WORKSPACE_INFO_PATH, timeout=PROBE_WAIT)
            except HarnessError:
                return False
            return True

        wait_until(probed, LOAD_TIMEOUT,
                   lambda: f"the probe never came\n{session.describe_programs()}")

    def save_workspace(self, session: Session, origin: str) -> None:
        folder = session.config_dir(IDENTIFIER)
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "settings.json").write_text(settings_text(origin))

    def test_second_start_without_a_display_hands_over_and_main_comes_back(self) -> None:
        with Session() as session, own_display() as absent_display:
            first, wid = self.start_first(session, MINIMIZED, visible=False)
            self.assertFalse(session.is_mapped(wid))
            # No display to connect to: the hand-over comes before any connection is tried.
            self.hand_over(session, env=dict(session.env, DISPLAY=absent_display))
            session.wait_mapped(wid, timeout=WINDOW_TIMEOUT)
            self.assertEqual(session.processes(PROGRAM_NAME), [first.pid])
            self.assertIsNone(first.poll(), session.stderr(first))

    def test_server_link_of_a_second_start_fills_the_setup_screen(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            first, wid = self.start_first(session)
            self.hand_over(session, f"korvana://open?server={server.origin}")
            self.submit_until_probed(session, server, wid)

    def test_workspace_link_of_a_second_start_opens_that_page(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            self.save_workspace(session, server.origin)
            first, wid = self.start_first(session)
            server.wait_request("/", timeout=LOAD_TIMEOUT)
            self.hand_over(session, "korvana://chat/room/5?a=b#c")
            request = server.wait_request("/chat/", timeout=LOAD_TIMEOUT)
            self.assertEqual(request.path, "/chat/room/5?a=b")
            self.assertIsNone(first.poll(), session.stderr(first))

    def test_a_start_with_a_link_restarts_with_the_same_link(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            link = f"korvana://open?server={server.origin}"
            first, wid = self.start_first(session, link)
            self.submit_until_probed(session, server, wid)
            self.assertEqual(session.wait_exit(first, timeout=EXIT_TIMEOUT), 0,
                             session.stderr(first))
            restarted = wait_until(lambda: session.processes(PROGRAM_NAME), WINDOW_TIMEOUT,
                                   lambda: f"no restarted program\n{session.describe_programs()}")
            self.assertEqual(len(restarted), 1)
            self.assertEqual(command_line(restarted[0])[1:], [link])
            # The restarted copy holds the lock: a further start hands over to it.
            session.wait_window(title=WORKSPACE_WINDOW_TITLE, pid=restarted[0],
                                timeout=WINDOW_TIMEOUT)
            self.hand_over(session)
            self.assertEqual(session.processes(PROGRAM_NAME), restarted)

    def test_a_copy_killed_outright_never_blocks_the_next_start(self) -> None:
        with Session() as session:
            first, _ = self.start_first(session)
            os.kill(first.pid, signal.SIGKILL)
            session.wait_exit(first, timeout=EXIT_TIMEOUT)
            self.assertTrue(self.socket_path(session).is_socket(), "the killed copy's socket stays")
            again, wid = self.start_first(session, MINIMIZED, visible=False)
            self.hand_over(session)
            session.wait_mapped(wid, timeout=WINDOW_TIMEOUT)
            self.assertIsNone(again.poll(), session.stderr(again))


if __name__ == "__main__":
    unittest.main()
