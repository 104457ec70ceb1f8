"""The desktop notifier against a notification server that never answers Notify: nothing piles up
without limit, every waiting notification ends with an error of its own, and the server gets no
further call until it answers one."""

from __future__ import annotations

import unittest

from fake_notifications import FakeNotificationServer
from korvana_e2e import Session, wait_until
from test_desktop_notifier import TIMEOUT, Probe

# Notifications that may wait for the server at one time; the next one fails at once.
MAX_WAITING = 2000
# Well past the notifier's own bound on a notification's wait, on a loaded machine.
ERROR_TIMEOUT = 120.0
TOO_MANY = "Desktop notification error: too many notifications are waiting for the notification server"
NO_ANSWER = "Desktop notification error: the notification server did not answer in time"


class DesktopNotifierLimitsTest(unittest.TestCase):
    def test_past_the_limit_one_fails_at_once_and_every_waiting_one_fails_in_time(self) -> None:
        with Session() as session:
            server = FakeNotificationServer(session, hold=True).start()
            probe = Probe(session)
            probe.send(*["show"] * (MAX_WAITING + 1))
            probe.wait_line(f"error {MAX_WAITING + 1} {TOO_MANY}")
            server.wait_notifications(1, timeout=TIMEOUT)
            # It failed while every earlier one still waited.
            answers = [line for line in probe.lines() if line.startswith(("shown ", "error "))]
            self.assertEqual(answers[0], f"error {MAX_WAITING + 1} {TOO_MANY}")

            def all_ended() -> bool:
                ended = {line for line in probe.lines() if line.endswith(NO_ANSWER)}
                return len(ended) == MAX_WAITING

            wait_until(all_ended, ERROR_TIMEOUT,
                       lambda: f"not every notification ended: {probe.lines()[-3:]}")
            self.assertFalse(any(line.startswith("shown ") for line in probe.lines()))
            probe.quit()

    def left_unanswered(self, session: Session):
        """A held server, a probe, and the held call of the probe's first notification, which
        has failed in time; a second one has failed at once, without a call."""
        server = FakeNotificationServer(session, hold=True).start()
        probe = Probe(session)
        probe.send("show")
        (late,) = server.wait_notifications(1, timeout=TIMEOUT)
        probe.wait_line(f"error 1 {NO_ANSWER}")
        probe.send("show")
        probe.wait_line(f"error 2 {NO_ANSWER}")
        self.assertEqual(len(server.notifications()), 1)
        return server, probe, late

    def test_a_server_that_left_a_call_unanswered_gets_no_other_until_it_answers(self) -> None:
        with Session() as session:
            server, probe, late = self.left_unanswered(session)

            # The late answer still shows the first, which is kept for its clicks.
            server.answer(late["id"])
            probe.wait_kept(1)
            probe.send("show")
            answered = server.wait_notifications(2, timeout=TIMEOUT)[1]
            server.answer(answered["id"])
            probe.wait_line("shown 3")
            probe.quit()

    def test_a_server_whose_calls_the_bus_ended_is_tried_again(self) -> None:
        with Session() as session:
            server, probe, late = self.left_unanswered(session)

            # As a bus with a reply timeout ends a call: nothing is left that could answer. Its
            # end reaches the notifier in its time; until then a notification fails at once.
            server.end_unanswered(late["id"])

            def sent_again() -> bool:
                if len(server.notifications()) >= 2:
                    return True
                probe.send("show")
                return False

            wait_until(sent_again, TIMEOUT, lambda: f"no call came: {probe.lines()[-3:]}")
            server.answer(server.notifications()[1]["id"])
            wait_until(lambda: any(line.startswith("shown ") for line in probe.lines()), TIMEOUT,
                       lambda: f"nothing shown: {probe.lines()[-3:]}")
            probe.quit()


if __name__ == "__main__":
    unittest.main()
