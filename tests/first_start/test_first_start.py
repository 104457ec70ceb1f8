"""A first start end to end, as a person at the desktop sees it: the setup screen, the saved
workspace, the restart into it, the offline screen and a hidden start."""

from __future__ import annotations

import re
import unittest
from pathlib import Path

import offline_screen
from fake_tray_host import FakeTrayHost
from korvana_e2e import FakeWorkspaceServer, HarnessError, Session, program_path, wait_until

PRODUCT_NAME = "Korvana Workspace"
# On the workspace the window shows the product name until the page's title replaces it.
WORKSPACE_WINDOW_TITLE = re.compile(r"^(Korvana Workspace|Workspace)$")
PROGRAM_NAME = "korvana-workspace"
IDENTIFIER = "com.korvana.workspace"
WORKSPACE_INFO_PATH = "/api/workspace-info"
MINIMIZED = "--minimized"
# An argument the program ignores (not a link of its scheme); a restart must pass it on.
PLAIN_ARGUMENT = "plain-argument"
WINDOW_TIMEOUT = 60.0
LOAD_TIMEOUT = 60.0
EXIT_TIMEOUT = 30.0
# How long "main" waits for a workspace page to begin showing before it counts as failed.
PAGE_TIME_LIMIT = 30.0
# How long one attempt to type the address waits for the probe before typing again.
PROBE_WAIT = 4.0


def settings_text(origin: str) -> str:
    """The exact bytes of "settings.json" for a workspace without extra hosts."""
    return ('{\n  "closeToTray": true,\n  "workspace": {\n    "origin": "' + origin + '",\n'
            '    "authHost": null,\n    "officeHost": null\n  }\n}')


def page_requests(server: FakeWorkspaceServer, since: int = 0) -> list:
    """Requests for the workspace page itself (not the probe) from index `since` on."""
    return [r for r in server.requests[since:] if r.method == "GET" and r.path.split("?")[0] == "/"]


def command_line(pid: int) -> list[str]:
    return Path(f"/proc/{pid}/cmdline").read_bytes().decode().split("\0")[:-1]


class FirstStartTest(unittest.TestCase):
    def settings_file(self, session: Session) -> Path:
        return session.config_dir(IDENTIFIER) / "settings.json"

    def save_workspace(self, session: Session, origin: str) -> None:
        folder = session.config_dir(IDENTIFIER)
        folder.mkdir(parents=True, exist_ok=True)
        self.settings_file(session).write_text(settings_text(origin))

    def wait_workspace_page(self, session: Session, server: FakeWorkspaceServer,
                            since: int = 0) -> None:
        wait_until(lambda: page_requests(server, since), LOAD_TIMEOUT,
                   lambda: (f"the workspace page was not requested; requests: "
                            f"{[(r.method, r.path) for r in server.requests]}\n"
                            f"{session.describe_programs()}"))

    def test_address_typed_on_the_setup_screen_is_saved_and_the_restart_opens_it(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            first = session.start([program_path(), PLAIN_ARGUMENT])
            wid = session.wait_window(title=PRODUCT_NAME, pid=first.pid, timeout=WINDOW_TIMEOUT)
            self.assertFalse(self.settings_file(session).exists())

            # The setup screen focuses its address field once the page has asked for the
            # launch record; typing before that would go nowhere, so retype until it is heard.
            def typed_and_probed() -> bool:
                session.type_text(wid, server.origin)
                session.key(wid, "Return")
                try:
                    server.wait_request(WORKSPACE_INFO_PATH, timeout=PROBE_WAIT)
                except HarnessError:  # not yet: the page was still starting
                    session.key(wid, "ctrl+a")
                    session.key(wid, "BackSpace")
                    return False
                return True

            wait_until(typed_and_probed, LOAD_TIMEOUT,
                       lambda: f"the probe never came\n{session.describe_programs()}")

            self.assertEqual(session.wait_exit(first, timeout=EXIT_TIMEOUT), 0,
                             session.stderr(first))
            self.assertEqual(self.settings_file(session).read_text(), settings_text(server.origin))

            # The restarted program: a new process with the same arguments, on the workspace.
            restarted = wait_until(lambda: session.processes(PROGRAM_NAME), WINDOW_TIMEOUT,
                                   lambda: f"no restarted program\n{session.describe_programs()}")
            self.assertEqual(len(restarted), 1)
            self.assertNotEqual(restarted[0], first.pid)
            self.assertEqual(command_line(restarted[0])[1:], [PLAIN_ARGUMENT])
            self.wait_workspace_page(session, server)
            session.wait_window(title=WORKSPACE_WINDOW_TITLE, pid=restarted[0],
                                timeout=WINDOW_TIMEOUT)
            self.assertEqual(self.settings_file(session).read_text(), settings_text(server.origin))

    def wait_offline_screen(self, session: Session, wid: int, name: str,
                            timeout: float = LOAD_TIMEOUT) -> None:
        wait_until(lambda: offline_screen.shown(session, wid, name), timeout,
                   lambda: f"no offline screen (last screenshot "
                           f"{offline_screen.screenshot_path(name)})\n"
                           f"{session.describe_programs()}")

    def test_offline_screen_then_retry_opens_the_workspace(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            self.save_workspace(session, server.origin)
            server.stop()
            proc = session.start([program_path()])
            wid = session.wait_window(title=PRODUCT_NAME, pid=proc.pid, timeout=WINDOW_TIMEOUT)
            self.wait_offline_screen(session, wid, "offline")
            self.assertEqual(server.requests, [])

            server.start()
            session.click(wid, *offline_screen.RETRY_BUTTON_CENTRE)
            self.wait_workspace_page(session, server)
            self.assertIsNone(proc.poll(), session.stderr(proc))

    def test_a_workspace_page_that_fails_to_load_gives_way_to_the_offline_screen(self) -> None:
        # The server answers the launcher's check, then fails the page itself: at once (a reset
        # connection) or by never answering, which the window's 30 s limit ends.
        for fault in ("reset", "silent"):
            with self.subTest(fault=fault), Session() as session, FakeWorkspaceServer() as server:
                self.save_workspace(session, server.origin)
                server.page_fault = fault
                proc = session.start([program_path()])
                wid = session.wait_window(title=PRODUCT_NAME, pid=proc.pid,
                                          timeout=WINDOW_TIMEOUT)
                self.wait_workspace_page(session, server)
                self.wait_offline_screen(session, wid, f"page-{fault}",
                                         timeout=PAGE_TIME_LIMIT + LOAD_TIMEOUT)

                server.page_fault = None
                since = len(server.requests)
                session.click(wid, *offline_screen.RETRY_BUTTON_CENTRE)
                self.wait_workspace_page(session, server, since)
                session.wait_title(wid, "Workspace", timeout=LOAD_TIMEOUT)
                self.assertIsNone(proc.poll(), session.stderr(proc))

    def test_minimized_start_keeps_the_window_unmapped_while_the_workspace_loads(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            self.save_workspace(session, server.origin)
            FakeTrayHost(session).start()  # the hidden window's way back
            proc = session.start([program_path(), MINIMIZED])
            wid = session.wait_window(title=WORKSPACE_WINDOW_TITLE, pid=proc.pid,
                                      timeout=WINDOW_TIMEOUT, visible=False)
            self.wait_workspace_page(session, server)
            self.assertFalse(session.is_mapped(wid))
            self.assertIsNone(proc.poll(), session.stderr(proc))
            self.assertEqual(self.settings_file(session).read_text(), settings_text(server.origin))


if __name__ == "__main__":
    unittest.main()
