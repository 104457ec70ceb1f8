"""A redirect from a workspace page to a target the engine will not show: the window shows a
working page within seconds, the offline screen with Retry or the page itself still running, and
never a blank document or a wait for the page-load time limit."""

from __future__ import annotations

import html
import re
import time
import unittest
from dataclasses import dataclass

import offline_screen
from korvana_e2e import FakeWorkspaceServer, HarnessError, Session, program_path, wait_until

IDENTIFIER = "com.korvana.workspace"
WINDOW_TIMEOUT = 60.0
LOAD_TIMEOUT = 60.0
# From the redirect's answer to a working page.
REDIRECT_BOUND = 5.0
BAND = 60  # height of each band of the page, in pixels

# A band per redirect; the last band proves the page shown is the same document (its identity in
# the title) with its timers running.
PAGE = """<!doctype html>
<meta charset="utf-8">
<title>loading</title>
<style>
  html, body {{ margin: 0; }}
  button {{ display: block; width: 100%; height: {band}px; margin: 0; }}
</style>
{bands}
<button id="mark">mark</button>
<script>
  const doc = Math.random().toString(36).slice(2);
  document.title = "Workspace " + doc;
  let marks = 0;
  document.getElementById("mark").addEventListener("click", () => {{
    setTimeout(() => {{ document.title = "mark " + (++marks) + " " + doc; }}, 0);
  }});
</script>
"""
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
MARK_POINT = (640, BAND * len(CASES) + BAND // 2)


def settings_text(origin: str) -> str:
    return ('{\n  "closeToTray": true,\n  "workspace": {\n    "origin": "' + origin + '",\n'
            '    "authHost": null,\n    "officeHost": null\n  }\n}')


class RefusedRedirectTest(unittest.TestCase):
    @staticmethod
    def redirect_and_check(session: Session, server: FakeWorkspaceServer, wid: int, index: int,
                           case: Case, marks: dict[str, int]) -> None:
        """Clicks the case's band; `marks` counts the clicks on "mark" per document."""
        doc = session.window_title(wid).split(" ", 1)[1]
        since = len(server.requests)
        session.click(wid, 640, BAND * index + BAND // 2)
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
                # The engine cannot store a compiled list where a file takes the folder's place.
                cache = session.cache_dir(IDENTIFIER)
                cache.mkdir(parents=True, exist_ok=True)
                (cache / "navigation-rules").write_text("not a folder")
            local = session.home / "local.html"
            local.write_text(LOCAL_PAGE)
            bands = []
            for index, case in enumerate(CASES):
                path = f"/moved-{index}"
                server.add_route(path, 302, {"Location": case.target.format(file=local.as_uri())})
                bands.append(f'<button onclick="location.href = \'{path}\'">'
                             f'{html.escape(case.name)}</button>')
            server.add_route("/", 200, {"Content-Type": "text/html; charset=utf-8"},
                             PAGE.format(band=BAND, bands="\n".join(bands)))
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
