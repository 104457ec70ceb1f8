"""The program never waits on the notification server, end to end: while a server holds a Notify
call the window, the close button and the hand-over of a second start keep working and the page
still gets its answer once the server gives it; a call the server never answers ends with "error"
at the page; the server's capabilities are asked once per server; a lone surrogate in a
notification's text reaches the server as U+FFFD."""

from __future__ import annotations

import json
import re
import unittest
import urllib.parse
from typing import Any

from fake_notifications import FakeNotificationServer
from fake_tray_host import FakeTrayHost
from korvana_e2e import FakeWorkspaceServer, Session, program_path, wait_until

IDENTIFIER = "com.korvana.workspace"
PAGE_TITLE = "Workspace"
WINDOW_TITLE = re.compile(r"^(Korvana Workspace|Workspace)$")
WINDOW_TIMEOUT = 60.0
LOAD_TIMEOUT = 60.0
EXIT_TIMEOUT = 30.0
# Well past the program's own bound on a notification's wait, on a loaded machine.
ERROR_TIMEOUT = 120.0
REPORT_PATH = "/report"
COMMANDS_PATH = "/commands"

# The page runs the commands the test lists at COMMANDS_PATH, each once, in order:
# {"title": text} sets the document's title, {"notify": title, "body": text} makes a notification.
# It reports every event of its notifications to its server.
PAGE = f"""<!DOCTYPE html><html><head><meta charset="utf-8"><title>{PAGE_TITLE}</title></head>
<body><script>
function report(fields) {{
  fetch("{REPORT_PATH}?" + new URLSearchParams(fields), {{method: "POST"}}).catch(function () {{}});
}}
function watch(n) {{
  ["show", "error"].forEach(function (type) {{
    n.addEventListener(type, function () {{ report({{event: type, id: n._id}}); }});
  }});
}}
function run(command) {{
  if (command.title !== undefined) document.title = command.title;
  if (command.notify !== undefined) watch(new Notification(command.notify, {{body: command.body}}));
}}
var done = 0;
function poll() {{
  fetch("{COMMANDS_PATH}", {{cache: "no-store"}})
    .then(function (response) {{ return response.json(); }})
    .then(function (commands) {{ for (; done < commands.length; done++) run(commands[done]); }})
    .catch(function () {{}})
    .finally(function () {{ setTimeout(poll, 100); }});
}}
poll();
</script></body></html>"""


def settings_text(origin: str) -> str:
    return ('{\n  "closeToTray": true,\n  "workspace": {\n    "origin": "' + origin + '",\n'
            '    "authHost": null,\n    "officeHost": null\n  }\n}')


class Workspace:
    """The fake workspace server with the command page, and the test's list of commands."""

    def __init__(self, server: FakeWorkspaceServer) -> None:
        self.server = server
        self.commands: list[dict[str, str]] = []
        server.add_route("/", headers={"Content-Type": "text/html; charset=utf-8"}, body=PAGE)
        self._publish()

    def _publish(self) -> None:
        self.server.add_route(COMMANDS_PATH, headers={"Content-Type": "application/json"},
                              body=json.dumps(self.commands))

    def run(self, *commands: dict[str, str]) -> None:
        self.commands.extend(commands)
        self._publish()

    def reports(self, **wanted: str) -> list[dict[str, str]]:
        found = []
        for request in self.server.requests:
            path, _, query = request.path.partition("?")
            fields = dict(urllib.parse.parse_qsl(query))
            if path == REPORT_PATH and all(fields.get(k) == v for k, v in wanted.items()):
                found.append(fields)
        return found

    def wait_report(self, session: Session, timeout: float = LOAD_TIMEOUT, **wanted: str) -> None:
        wait_until(lambda: self.reports(**wanted), timeout,
                   lambda: (f"no report {wanted}; reports: {self.reports()}\n"
                            f"{session.describe_programs()}"))


def start_program(session: Session, server: FakeWorkspaceServer, *args: str):
    folder = session.config_dir(IDENTIFIER)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "settings.json").write_text(settings_text(server.origin))
    proc = session.start([program_path(), *args])
    wid = session.wait_window(title=WINDOW_TITLE, pid=proc.pid, timeout=WINDOW_TIMEOUT)
    return proc, wid


class NotificationServerWaitsTest(unittest.TestCase):
    def held_while(self, session: Session, workspace: Workspace, daemon: FakeNotificationServer,
                   number: int, action: Any) -> None:
        """Runs `action` while the server holds notification `number`, then answers it: the page
        gets "show", never "error"."""
        workspace.run({"notify": f"held {number}", "body": ""})
        held = daemon.wait_notifications(number, timeout=LOAD_TIMEOUT)[number - 1]
        action()
        daemon.answer(held["id"])
        workspace.wait_report(session, event="show", id=str(number))
        self.assertEqual(workspace.reports(event="error", id=str(number)), [])

    def test_the_window_and_a_second_start_never_wait_on_a_held_notification(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            host = FakeTrayHost(session).start()
            daemon = FakeNotificationServer(session, hold=True).start()
            workspace = Workspace(server)
            proc, wid = start_program(session, server)
            # With a tray host, the close button hides the window instead of ending the program.
            host.wait_registered(WINDOW_TIMEOUT)

            def title_follows() -> None:
                workspace.run({"title": "Changed while waiting"})
                session.wait_title(wid, "Changed while waiting", timeout=WINDOW_TIMEOUT)

            def close_button_hides() -> None:
                session.close_window(wid)
                session.wait_mapped(wid, False, timeout=WINDOW_TIMEOUT)

            def second_start_is_handed_over() -> None:
                second = session.start([program_path()])
                self.assertEqual(session.wait_exit(second, timeout=EXIT_TIMEOUT), 0,
                                 session.stderr(second))
                session.wait_mapped(wid, True, timeout=WINDOW_TIMEOUT)

            self.held_while(session, workspace, daemon, 1, title_follows)
            self.held_while(session, workspace, daemon, 2, close_button_hides)
            self.held_while(session, workspace, daemon, 3, second_start_is_handed_over)

            # Never answered: the program's own bound ends it with an error at the page.
            workspace.run({"notify": "never answered", "body": ""})
            daemon.wait_notifications(4, timeout=LOAD_TIMEOUT)
            workspace.wait_report(session, timeout=ERROR_TIMEOUT, event="error", id="4")
            self.assertEqual(workspace.reports(event="show", id="4"), [])
            self.assertIsNone(proc.poll(), session.stderr(proc))

    def test_capabilities_are_asked_once_per_server(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            first = FakeNotificationServer(session).start()
            workspace = Workspace(server)
            proc, _ = start_program(session, server)
            workspace.run(*[{"notify": f"burst {n}", "body": "<b>"} for n in range(1, 4)])
            workspace.wait_report(session, event="show", id="3")
            workspace.run({"notify": "later", "body": "<b>"})
            workspace.wait_report(session, event="show", id="4")
            self.assertEqual([n["body"] for n in first.wait_notifications(4)], ["&lt;b&gt;"] * 4)
            self.assertEqual(first.capability_requests(), 1)

            # Another server, which reads no markup, takes over the name.
            first.stop()
            second = FakeNotificationServer(session, markup=False).start()
            workspace.run({"notify": "to the second", "body": "<b>"},
                          {"notify": "again", "body": "<b>"})
            workspace.wait_report(session, event="show", id="6")
            self.assertEqual([n["body"] for n in second.wait_notifications(2)], ["<b>"] * 2)
            self.assertEqual(second.capability_requests(), 1)
            self.assertIsNone(proc.poll(), session.stderr(proc))

    def test_a_lone_surrogate_reaches_the_server_as_a_replacement_character(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            daemon = FakeNotificationServer(session).start()
            workspace = Workspace(server)
            start_program(session, server)
            # JSON carries each half alone as an escape, and the page's strings keep it so.
            workspace.run({"notify": "cut \ud83d", "body": "\ude00 and \ud83d\ude00"})
            (shown,) = daemon.wait_notifications(1, timeout=LOAD_TIMEOUT)
            self.assertEqual(shown["summary"], "cut \ufffd")
            self.assertEqual(shown["body"], "\ufffd and \U0001f600")
            workspace.wait_report(session, event="show", id="1")


if __name__ == "__main__":
    unittest.main()
