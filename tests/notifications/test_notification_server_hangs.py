"""A notification server that takes Notify calls and never answers them, end to end: a page's burst
of notifications all end with "error" in time while the server gets a bounded number of calls, a
later burst fails without any, the tray's own calls on the same bus connection still go through,
and once another server takes the name over (the hung one staying on the bus with its calls) the
next notification shows."""

from __future__ import annotations

import unittest

from fake_notifications import FakeNotificationServer
from fake_tray_host import FakeTrayHost
from korvana_e2e import FakeWorkspaceServer, Session, wait_until
from test_notification_server_waits import LOAD_TIMEOUT, WINDOW_TIMEOUT, Workspace, start_program

BURST = 300
# The program's bound on a notification's wait is 20 s; this leaves room for a loaded machine.
ANSWER_BOUND = 30.0
# Notify calls the hung server may get: twice the program's own bound on calls it has not
# answered. dbus-daemon lets 128 wait on one connection by default.
MAX_CALLS = 32


class NotificationServerHangsTest(unittest.TestCase):
    def burst_fails(self, workspace: Workspace, hung: FakeNotificationServer, first: int) -> None:
        """A burst of notifications numbered from `first` all end with "error" in time, and the
        hung server has got no more than its share of calls."""
        numbers = range(first, first + BURST)
        workspace.run(*[{"notify": f"burst {n}", "body": ""} for n in numbers])

        def ended() -> int:
            return sum(1 for report in workspace.reports(event="error")
                       if int(report["id"]) in numbers)

        wait_until(lambda: ended() == BURST, ANSWER_BOUND,
                   lambda: (f"{ended()} of {BURST} ended with an error in {ANSWER_BOUND} s; "
                            f"the server got {len(hung.notifications())} calls"))
        self.assertEqual(workspace.reports(event="show"), [])
        self.assertLessEqual(len(hung.notifications()), MAX_CALLS)

    def test_a_hung_server_gets_a_bounded_number_of_calls_until_another_takes_its_name(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            hung = FakeNotificationServer(session, hold=True).start()
            workspace = Workspace(server)
            proc, wid = start_program(session, server)
            workspace.run({"title": "Polling"})
            session.wait_title(wid, "Polling", timeout=LOAD_TIMEOUT)

            self.burst_fails(workspace, hung, 1)
            calls = len(hung.notifications())
            # Until the server answers, new notifications fail at once, without a call.
            self.burst_fails(workspace, hung, BURST + 1)
            self.assertEqual(len(hung.notifications()), calls)

            answering = FakeNotificationServer(session, replace=True).start()
            # The tray asks the watcher whether a host is there through the same connection,
            # where the program learns of the new notification server first.
            FakeTrayHost(session).start().wait_answered(WINDOW_TIMEOUT)
            workspace.run({"notify": "to the new server", "body": ""})
            workspace.wait_report(session, event="show", id=str(2 * BURST + 1))
            (shown,) = answering.wait_notifications(1, timeout=LOAD_TIMEOUT)
            self.assertEqual(shown["summary"], "to the new server")
            self.assertLessEqual(len(hung.notifications()), MAX_CALLS)
            self.assertIsNone(proc.poll(), session.stderr(proc))


if __name__ == "__main__":
    unittest.main()
