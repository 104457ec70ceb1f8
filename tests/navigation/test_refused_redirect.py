"""A redirect from a workspace page to a target the engine will not show: the window shows a
working page within seconds, the offline screen with Retry or the page itself still running, and
never a blank document or a wait for the page-load time limit."""

from __future__ import annotations

import re
import time
import unittest
from dataclasses import dataclass

import offline_screen
from korvana_e2e import FakeWorkspaceServer, HarnessError, Session, program_path, wait_until
# The page with a band per way out of it and a last band that shows the page still runs.
from test_navigation import (EXIT_BAND, EXITS_PAGE, html_route, script_exit, settings_text,
                             without_rule_list)

IDENTIFIER = "com.korvana.workspace"
WINDOW_TIMEOUT = 60.0
LOAD_TIMEOUT = 60.0
# From the request that the redirect answers to a working page, in seconds.
REDIRECT_BOUND = 5.0

WORKSPACE_TITLE = re.compile("^Workspace ")
LOCAL_PAGE = "<!doctype html><title>Local file</title>"


@dataclass(frozen=True)
class Case:
    name: str
    target: str  # the redirect's Location; "{file}" stands for a page in the session's home
    offline: bool  # the offline screen (True) or the page itself, still running (False)


CASES = (
    Case("data", "data:text/html,<title>Session expired</title>Password:", offline=True),
    Case("file", "{file}", offline=True),
    Case("about", "about:blank", offline=True),
    # Refused before it leaves, as a link to that scheme would be: nothing to open, page stays.
    Case("unknown scheme", "korvana-unknown:somewhere", offline=False),
)
MARK_POINT = (640, EXIT_BAND * len(CASES) + EXIT_BAND // 2)


class RefusedRedirectTest(unittest.TestCase):
    @staticmethod
    def redirect_and_check(session: Session, server: FakeWorkspaceServer, wid: int, index: int,
                           case: Case, marks: dict[str, int]) -> None:
        """Clicks the case's band; `marks` counts the clicks on "mark" per document."""
        doc = session.window_title(wid).split(" ", 1)[1]
        since = len(server.requests)
        session.click(wid, 640, EXIT_BAND * index + EXIT_BAND // 2)
        redirected = server.wait_request(f"/moved-{index}", LOAD_TIMEOUT, since)

        def left() -> float:
            return max(0.0, redirected.time + REDIRECT_BOUND - time.monotonic())

        if case.offline:
            shot = f"redirect-{index}"
            wait_until(lambda: offline_screen.shown(session, wid, shot), left(),
                       lambda: f"no offline screen; title {session.window_title(wid)!r}")
            session.click(wid, *offline_screen.RETRY_BUTTON_CENTRE)
            session.wait_title(wid, WORKSPACE_TITLE, LOAD_TIMEOUT)
        else:
            marks[doc] = marks.get(doc, 0) + 1
            session.click(wid, *MARK_POINT)
            session.wait_title(wid, f"mark {marks[doc]} {doc}", left())

    def assert_redirects_end_on_a_working_page(self, rule_list: bool) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            if not rule_list:
                without_rule_list(session)
            local = session.home / "local.html"
            local.write_text(LOCAL_PAGE)
            bands = []
            for index, case in enumerate(CASES):
                path = f"/moved-{index}"
                server.add_route(path, 302, {"Location": case.target.format(file=local.as_uri())})
                bands.append(script_exit(path))
            html_route(server, "/", EXITS_PAGE.format(band=EXIT_BAND, bands="\n".join(bands)))
            folder = session.config_dir(IDENTIFIER)
            folder.mkdir(parents=True, exist_ok=True)
            (folder / "settings.json").write_text(settings_text(server.origin))
            proc = session.start([program_path()])
            wid = session.wait_window(title=WORKSPACE_TITLE, pid=proc.pid,
                                      timeout=WINDOW_TIMEOUT)
            marks: dict[str, int] = {}

            # In turn, each case starting on the workspace page: a failed one fails the rest.
            for index, case in enumerate(CASES):
                try:
                    self.redirect_and_check(session, server, wid, index, case, marks)
                except HarnessError as error:
                    self.fail(f"{case.name} (rule list: {rule_list}): {error}")
            self.assertIsNone(proc.poll(), session.stderr(proc))

    def test_a_refused_redirect_ends_on_a_working_page(self) -> None:
        self.assert_redirects_end_on_a_working_page(rule_list=True)

    def test_without_a_rule_list_a_refused_redirect_ends_on_a_working_page(self) -> None:
        self.assert_redirects_end_on_a_working_page(rule_list=False)


if __name__ == "__main__":
    unittest.main()
