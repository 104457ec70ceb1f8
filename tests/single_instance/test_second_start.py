"""One copy per user, end to end: a second start hands its command line to the running copy and
ends with 0 before it touches the display; its link reaches the launcher page or the workspace;
twenty starts at once leave one copy that heard every other; a copy killed outright never blocks
the next start; whatever stands at the lock's or the socket's path, or in XDG_RUNTIME_DIR, still
leaves one copy; a command line of 5 MiB is handed over whole."""

from __future__ import annotations

import os
import re
import resource
import signal
import unittest
from pathlib import Path
from subprocess import Popen

from fake_tray_host import FakeTrayHost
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
GUARD_MESSAGE = "single instance: "
HAND_OVER_FAILED = re.compile(r"single instance: .*(is lost|did not take)")
# Linux takes one argument of at most 128 KiB, and all of them together up to a quarter of the
# stack limit (6 MiB at most): 40 arguments just under 128 KiB make 5 MiB.
LARGE_ARGUMENT_COUNT = 40
LARGE_ARGUMENT_BYTES = 128 * 1024 - 1
LARGE_STACK_LIMIT = 64 * 1024 * 1024
BURST = 20


def settings_text(origin: str) -> str:
    return ('{\n  "closeToTray": true,\n  "workspace": {\n    "origin": "' + origin + '",\n'
            '    "authHost": null,\n    "officeHost": null\n  }\n}')


def command_line(pid: int) -> list[str]:
    return Path(f"/proc/{pid}/cmdline").read_bytes().decode().split("\0")[:-1]


class SecondStartTest(unittest.TestCase):
    def socket_path(self, session: Session) -> Path:
        return Path(session.env["XDG_RUNTIME_DIR"]) / f"{IDENTIFIER}-sic"

    def start_first(self, session: Session, *args: str, visible: bool = True):
        if MINIMIZED in args:
            FakeTrayHost(session).start()  # the hidden window's way back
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

    def hidden_first_and_handed_over_second(self, session: Session, env: dict[str, str],
                                            *args: str, **popen_kwargs) -> Popen:
        """A first copy with "main" hidden; a second start with `args` hands over, ends with 0
        without a window, "main" comes back and the first is still the only copy."""
        first = session.start([program_path(), MINIMIZED], env=env)
        wid = session.wait_window(title=WORKSPACE_WINDOW_TITLE, pid=first.pid,
                                  timeout=WINDOW_TIMEOUT, visible=False)
        second = session.start([program_path(), *args], env=env, **popen_kwargs)
        self.assertEqual(session.wait_exit(second, timeout=EXIT_TIMEOUT), 0, session.stderr(second))
        self.assertNotRegex(session.stderr(second), HAND_OVER_FAILED)
        self.assertEqual(session.list_windows(second.pid), [])
        session.wait_mapped(wid, timeout=WINDOW_TIMEOUT)
        self.assertEqual(session.processes(PROGRAM_NAME), [first.pid])
        self.assertIsNone(first.poll(), session.stderr(first))
        return first

    def test_anything_else_at_the_lock_or_the_socket_is_replaced(self) -> None:
        def folder(path: Path) -> None:
            path.mkdir()
            (path / "inside").write_text("left by something else")

        def dangling_link(path: Path) -> None:
            path.symlink_to(path.with_name("nothing-here"))

        def regular_file(path: Path) -> None:
            path.write_text("not a socket")

        cases = [("a folder at the lock", "-sim", folder),
                 ("a dangling symbolic link at the lock", "-sim", dangling_link),
                 ("a regular file at the socket", "-sic", regular_file)]
        for name, suffix, make in cases:
            with self.subTest(name), Session() as session:
                make(Path(session.env["XDG_RUNTIME_DIR"]) / f"{IDENTIFIER}{suffix}")
                self.hidden_first_and_handed_over_second(session, session.env)
                self.assertTrue(self.socket_path(session).is_socket())

    def test_a_runtime_folder_that_is_a_file_gives_way_to_the_cache_home(self) -> None:
        with Session() as session:
            runtime = session.home / "runtime-file"
            runtime.write_text("not a folder")
            cache_home = Path(session.env["XDG_CACHE_HOME"])
            env = dict(session.env, XDG_RUNTIME_DIR=str(runtime))
            first = self.hidden_first_and_handed_over_second(session, env)
            self.assertIn(f"{GUARD_MESSAGE}skipped the folder {runtime}: it is not a folder",
                          session.stderr(first))
            self.assertTrue((cache_home / IDENTIFIER / f"{IDENTIFIER}-sic").is_socket())

    def test_a_second_start_with_5_mib_of_arguments_is_handed_over_whole(self) -> None:
        _, hard = resource.getrlimit(resource.RLIMIT_STACK)
        if hard != resource.RLIM_INFINITY and hard < LARGE_STACK_LIMIT:
            self.skipTest(f"the stack limit cannot be raised to {LARGE_STACK_LIMIT} bytes")

        def raise_stack_limit() -> None:
            resource.setrlimit(resource.RLIMIT_STACK, (LARGE_STACK_LIMIT, hard))

        args = [f"{index:02d}".ljust(LARGE_ARGUMENT_BYTES, "abcdefghij"[index % 10])
                for index in range(LARGE_ARGUMENT_COUNT)]
        self.assertGreater(sum(len(arg) + 1 for arg in args), 5 * 1024 * 1024 - 1024)
        with Session() as session:
            # "main" comes back only once the whole command line has been read and handled.
            self.hidden_first_and_handed_over_second(session, session.env, *args,
                                                     preexec_fn=raise_stack_limit)

    def test_twenty_starts_at_once_leave_one_copy_that_heard_every_other(self) -> None:
        with Session() as session:
            starts = [session.start([program_path()]) for _ in range(BURST)]
            wait_until(lambda: sum(start.poll() is not None for start in starts) >= BURST - 1,
                       WINDOW_TIMEOUT, lambda: f"second starts still running\n"
                                               f"{session.describe_programs()}")
            running = [start for start in starts if start.poll() is None]
            self.assertEqual(len(running), 1, session.describe_programs())
            first = running[0]
            seconds = [start for start in starts if start is not first]
            self.assertEqual([second.returncode for second in seconds], [0] * (BURST - 1),
                             session.describe_programs())
            # A second start says nothing only when the first copy answered, which it does once
            # its callback has had the command line.
            failed = [session.stderr(second) for second in seconds
                      if HAND_OVER_FAILED.search(session.stderr(second))]
            self.assertEqual(failed, [])
            self.assertEqual([session.list_windows(second.pid) for second in seconds],
                             [[]] * (BURST - 1))
            session.wait_window(title=WORKSPACE_WINDOW_TITLE, pid=first.pid,
                                timeout=WINDOW_TIMEOUT)
            shown = [wid for wid in session.list_windows(first.pid, visible=True)
                     if WORKSPACE_WINDOW_TITLE.search(session.window_title(wid))]
            self.assertEqual(len(shown), 1, session.describe_windows())
            self.assertEqual(session.processes(PROGRAM_NAME), [first.pid])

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
