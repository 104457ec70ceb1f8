"""The desktop notifier against the fake notification server on a private session bus: clicks
reach the notification's handler, and a notification the server closes is let go."""

from __future__ import annotations

import os
import subprocess
import unittest

from fake_notifications import FakeNotificationServer
from korvana_e2e import Session, wait_until

PROBE = os.environ.get("KORVANA_NOTIFIER_PROBE", "notifier_probe")
APP_ID = "com.example.notifierprobe"
TIMEOUT = 60.0
# Past this many notifications the server has not closed, the oldest is let go.
KEPT_LIMIT = 1000


class Probe:
    def __init__(self, session: Session) -> None:
        self.session = session
        self.proc = session.start([PROBE], stdin=subprocess.PIPE)
        self.wait_line("ready")

    def lines(self) -> list[str]:
        return self.session.stdout(self.proc).splitlines()

    def send(self, *commands: str) -> None:
        self.proc.stdin.write("".join(f"{c}\n" for c in commands).encode())
        self.proc.stdin.flush()

    def wait_line(self, line: str) -> None:
        wait_until(lambda: line in self.lines(), TIMEOUT,
                   lambda: f"the probe did not say {line!r}; it said {self.lines()[-5:]}\n"
                           f"{self.session.stderr(self.proc)}")

    def wait_kept(self, count: int) -> None:
        def kept() -> bool:
            self.send("kept")
            return self.lines()[-1:] == [f"kept {count}"]
        wait_until(kept, TIMEOUT, lambda: f"not {count} kept: {self.lines()[-3:]}")

    def quit(self) -> None:
        self.send("quit")
        self.proc.stdin.close()
        self.session.wait_exit(self.proc, timeout=TIMEOUT)


class DesktopNotifierTest(unittest.TestCase):
    def test_clicks_reach_their_handler_until_the_server_closes_the_notification(self) -> None:
        with Session() as session:
            server = FakeNotificationServer(session).start()
            probe = Probe(session)
            probe.send("show", "show", "show")
            probe.wait_line("shown 3")
            first, second, third = server.wait_notifications(3)
            self.assertEqual([n["app_name"] for n in (first, second, third)], [APP_ID] * 3)
            self.assertEqual(second["actions"][0], "default")
            probe.wait_kept(3)

            server.invoke_action(second["id"])
            probe.wait_line("clicked 2")

            server.close(first["id"])
            server.close(second["id"])
            probe.wait_kept(1)
            # Signals of one sender arrive in order: once the third's click is heard, the clicks
            # on the closed ones have been handled too.
            server.invoke_action(second["id"])
            server.invoke_action(third["id"])
            probe.wait_line("clicked 3")
            self.assertEqual([line for line in probe.lines() if line.startswith("clicked")],
                             ["clicked 2", "clicked 3"])
            probe.quit()

    def test_notifications_the_server_never_closes_are_kept_up_to_a_limit(self) -> None:
        with Session() as session:
            FakeNotificationServer(session).start()
            probe = Probe(session)
            probe.send(*["show"] * (KEPT_LIMIT + 1))
            probe.wait_line(f"shown {KEPT_LIMIT + 1}")
            probe.wait_kept(KEPT_LIMIT)
            probe.quit()

    def test_without_a_server_showing_fails_with_a_text_and_nothing_is_kept(self) -> None:
        with Session() as session:
            probe = Probe(session)
            probe.send("show")
            wait_until(lambda: any(line.startswith("error 1 ") for line in probe.lines()), TIMEOUT,
                       lambda: f"no error: {probe.lines()}")
            error = next(line for line in probe.lines() if line.startswith("error 1 "))
            self.assertTrue(error.startswith("error 1 Desktop notification error: "), error)
            probe.wait_kept(0)
            probe.quit()


if __name__ == "__main__":
    unittest.main()
