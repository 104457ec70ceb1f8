"""Permission requests of a page in the real engine reach the window's handler, whose answer
the page then sees; through a small probe program on the shell's GTK runtime."""

from __future__ import annotations

import os
import unittest
from pathlib import Path

from korvana_e2e import Session, wait_until

TIMEOUT = 60.0
PROBE = Path(os.environ["KORVANA_PERMISSION_PROBE"])
# Anywhere inside the page: the whole body takes the click.
CLICK_AT = (100, 100)


def run_probe(mode: str) -> tuple[int, list[str], str]:
    with Session() as session:
        proc = session.start([PROBE, mode])
        wid = session.wait_window(title="Permission probe", pid=proc.pid, timeout=TIMEOUT)
        wait_until(lambda: "page ready" in session.stdout(proc).splitlines(), TIMEOUT,
                   lambda: f"the page did not load: {session.stdout(proc)!r}")
        session.click(wid, *CLICK_AT)
        status = session.wait_exit(proc, timeout=TIMEOUT)
        return status, session.stdout(proc).splitlines(), session.stderr(proc)


class PermissionEngineTest(unittest.TestCase):
    def test_requests_reach_the_handler_and_its_answer_reaches_the_page(self) -> None:
        cases = [
            # The handler allows notifications and denies geolocation.
            ("answer", "page notification=granted/granted geolocation=error:1"),
            # Left to the engine, which refuses without a prompt of its own.
            ("default", "page notification=denied/denied geolocation=error:1"),
        ]
        for mode, page_line in cases:
            with self.subTest(mode):
                status, lines, stderr = run_probe(mode)
                self.assertEqual(status, 0, f"{lines}\n{stderr}")
                self.assertIn(page_line, lines, f"{lines}\n{stderr}")
                # Notifications are kind 3, geolocation kind 2, each asked once, in the page's order.
                asked = [line for line in lines if line.startswith("asked ")]
                self.assertEqual(asked, ["asked 3 in main", "asked 2 in main"], stderr)
                self.assertNotIn("-CRITICAL **", stderr)


if __name__ == "__main__":
    unittest.main()
