"""The GTK runtime's windows, asset origin and web-view events, through a small probe program."""

from __future__ import annotations

import os
import subprocess
import unittest
from pathlib import Path

from korvana_e2e import Session, wait_until

EXIT_TIMEOUT = 60.0
PROBE = Path(os.environ["KORVANA_GTK_PROBE"])
PAGE_URL = "korvana-app://korvana.invalid/index.html"


class GtkRuntimeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls) -> None:
        with Session() as session:
            proc = session.start([PROBE])
            cls.status = session.wait_exit(proc, timeout=EXIT_TIMEOUT)
            cls.lines = session.stdout(proc).splitlines()
            cls.stderr = session.stderr(proc)

    def test_probe_ends_with_the_requested_code(self) -> None:
        self.assertEqual(self.status, 0, f"{self.lines}\n{self.stderr}")

    def test_no_toolkit_assertion_fails(self) -> None:
        self.assertNotIn("-CRITICAL **", self.stderr)

    def test_observations(self) -> None:
        cases = [
            ("the page loads from the asset origin", f"load started {PAGE_URL} in main"),
            ("the load finishes", f"load finished {PAGE_URL} in main"),
            ("secure context, init script ran first, origin is the asset origin",
             "title context:true|number|korvana-app://korvana.invalid"),
            ("scripts can be evaluated", "eval ok"),
            ("the window reports its page", f"url {PAGE_URL}"),
            ("the window is created visible", "visible true"),
            ("hide hides it", "visible after hide false"),
            ("show shows it again", "visible after show true"),
            ("a path the handler does not hold answers 404; headers reach the page, and the "
             "asset origin is the origin allowed to read it",
             "title missing:404 header:yes allow:korvana-app://korvana.invalid"),
        ]
        for name, line in cases:
            with self.subTest(name):
                self.assertIn(line, self.lines, f"{self.lines}\n{self.stderr}")

    def test_load_starts_before_it_finishes(self) -> None:
        started = f"load started {PAGE_URL} in main"
        finished = f"load finished {PAGE_URL} in main"
        self.assertIn(started, self.lines)
        self.assertIn(finished, self.lines)
        self.assertLess(self.lines.index(started), self.lines.index(finished))


class GtkRestartTest(unittest.TestCase):
    def test_restart_starts_again_with_the_arguments_less_the_program_and_exits_zero(self) -> None:
        with Session() as session:
            marker = session.home / "probe-started"
            args = ["restart", str(marker), "--minimized", "korvana://open?server=a b"]
            proc = session.start([PROBE, *args])
            self.assertEqual(session.wait_exit(proc, timeout=EXIT_TIMEOUT), 0,
                             session.stderr(proc))
            expected = "second start " + " ".join(args)
            # The new process shares the first one's output file.
            wait_until(lambda: expected in session.stdout(proc).splitlines(), EXIT_TIMEOUT,
                       lambda: f"no {expected!r} in {session.stdout(proc)!r}")
            lines = session.stdout(proc).splitlines()
            self.assertEqual(lines[:2], ["first start " + " ".join(args), "restart requested"])
            self.assertNotIn("-CRITICAL **", session.stderr(proc))


class GtkWindowEventTest(unittest.TestCase):
    def test_desktop_changes_reach_the_window_event_handlers(self) -> None:
        with Session() as session:
            proc = session.start([PROBE, "events"])
            wid = session.wait_window(title="Events probe", pid=proc.pid, timeout=EXIT_TIMEOUT)

            def seen(line: str) -> None:
                wait_until(lambda: line in session.stdout(proc).splitlines(), EXIT_TIMEOUT,
                           lambda: f"no {line!r} in {session.stdout(proc)!r}")

            steps = [
                (["windowmove", str(wid), "50", "60"], "moved 50,60"),
                (["windowsize", str(wid), "700", "500"], "resized 700x500"),
                (["windowfocus", str(wid)], "focused"),
            ]
            for command, line in steps:
                with self.subTest(line):
                    subprocess.run(["xdotool", *command], env=session.env, check=True)
                    seen(line)
            session.close_window(wid)
            self.assertEqual(session.wait_exit(proc, timeout=EXIT_TIMEOUT), 0)
            lines = session.stdout(proc).splitlines()
            self.assertEqual(lines[-2:], ["close requested", "destroyed"])


if __name__ == "__main__":
    unittest.main()
