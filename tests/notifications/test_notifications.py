"""Web notifications of the workspace page become desktop notifications, end to end: the real
program under its own Xvfb and private D-Bus, a fake notification server on that bus, and a fake
workspace server whose page reports what its notifications see."""

from __future__ import annotations

import re
import unittest
import urllib.parse

from fake_notifications import FakeNotificationServer
from fake_tray_host import FakeTrayHost
from korvana_e2e import FakeWorkspaceServer, Session, program_path, wait_until

IDENTIFIER = "com.korvana.workspace"
MINIMIZED = "--minimized"
WINDOW_TIMEOUT = 60.0
LOAD_TIMEOUT = 60.0
# The window shows the product name until the page's title replaces it.
PAGE_TITLE = "Workspace"
WINDOW_TITLE = re.compile(r"^(Korvana Workspace|Workspace)$")
REPORT_PATH = "/report"
FRAME_PATH = "/frame"
LONG_TITLE_LENGTH = 250
TITLE_LIMIT = 200

# Reports every event of a notification to the page's own server.
PAGE_HELPERS = """
function report(fields) {
  fetch("/report?" + new URLSearchParams(fields), {method: "POST"}).catch(function () {});
}
function watch(n) {
  ["show", "click", "error", "close"].forEach(function (type) {
    n.addEventListener(type, function () { report({event: type, id: n._id}); });
  });
  return n;
}
"""


def page(script: str, frame_src: str | None = None) -> str:
    frame = f'<iframe src="{frame_src}"></iframe>' if frame_src else ""
    return (f'<!DOCTYPE html><html><head><meta charset="utf-8"><title>{PAGE_TITLE}</title></head>'
            f'<body>{frame}<script>{PAGE_HELPERS}{script}</script></body></html>')


# A frame of another origin inside the workspace page: no shim, and the bridge refuses "notify".
FRAME_SCRIPT = """
report({event: "frame", click: typeof window.__korvanaNotificationClick});
window.__korvanaBridge.invoke("notify", {id: 1, title: "from the frame", body: ""}).then(
  function () { report({event: "frame-notify", ok: "true"}); },
  function (error) { report({event: "frame-notify", ok: "false", error: String(error)}); });
"""


def settings_text(origin: str) -> str:
    return ('{\n  "closeToTray": true,\n  "workspace": {\n    "origin": "' + origin + '",\n'
            '    "authHost": null,\n    "officeHost": null\n  }\n}')


def report_query(server: FakeWorkspaceServer, **wanted: str) -> dict[str, str] | None:
    """The first report whose fields include `wanted`, as a dict; None when there is none."""
    for request in server.requests:
        path, _, query = request.path.partition("?")
        if path != REPORT_PATH:
            continue
        fields = dict(urllib.parse.parse_qsl(query))
        if all(fields.get(key) == value for key, value in wanted.items()):
            return fields
    return None


class NotificationsTest(unittest.TestCase):
    def start_program(self, session: Session, server: FakeWorkspaceServer, *args: str,
                      env: dict[str, str] | None = None):
        folder = session.config_dir(IDENTIFIER)
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "settings.json").write_text(settings_text(server.origin))
        return session.start([program_path(), *args], env=env or session.env)

    def wait_report(self, session: Session, server: FakeWorkspaceServer, **wanted: str):
        return wait_until(lambda: report_query(server, **wanted), LOAD_TIMEOUT,
                          lambda: (f"no report {wanted}; requests: "
                                   f"{[r.path for r in server.requests]}\n"
                                   f"{session.describe_programs()}"))

    def test_notification_reaches_the_server_and_its_click_brings_the_hidden_window_back(self):
        with Session() as session, FakeWorkspaceServer() as server, \
                FakeWorkspaceServer() as other:
            daemon = FakeNotificationServer(session).start()
            other.add_route(FRAME_PATH, headers={"Content-Type": "text/html; charset=utf-8"},
                            body=page(FRAME_SCRIPT))
            server.add_route("/", headers={"Content-Type": "text/html; charset=utf-8"},
                             body=page(f"""
watch(new Notification("Hello", {{body: "<b>&"}}));
watch(new Notification("x".repeat({LONG_TITLE_LENGTH}), {{body: "quoted \\"text\\" 'here'"}}));
""", frame_src=other.url(FRAME_PATH)))
            FakeTrayHost(session).start()  # the hidden window's way back
            proc = self.start_program(session, server, MINIMIZED)
            wid = session.wait_window(title=WINDOW_TITLE, pid=proc.pid, timeout=WINDOW_TIMEOUT,
                                      visible=False)

            hello, long_title = daemon.wait_notifications(2, timeout=LOAD_TIMEOUT)
            self.assertEqual(hello["app_name"], IDENTIFIER)
            self.assertEqual(hello["summary"], "Hello")
            self.assertEqual(hello["body"], "&lt;b&gt;&amp;")
            self.assertIn("default", hello["actions"][0::2])
            self.assertEqual(long_title["summary"], "x" * TITLE_LIMIT)
            self.assertEqual(long_title["body"], "quoted &quot;text&quot; &apos;here&apos;")
            self.wait_report(session, server, event="show", id="2")
            self.assertFalse(session.is_mapped(wid))

            daemon.invoke_action(hello["id"])
            self.wait_report(session, server, event="click", id="1")
            session.wait_mapped(wid, True, timeout=WINDOW_TIMEOUT)
            self.assertIsNone(report_query(server, event="click", id="2"))

            # The frame of another origin has no shim, and the bridge refuses its "notify".
            self.wait_report(session, other, event="frame", click="undefined")
            refused = self.wait_report(session, other, event="frame-notify")
            self.assertEqual(refused, {"event": "frame-notify", "ok": "false",
                                       "error": "Command notify not allowed by ACL"})
            self.assertEqual(len(daemon.notifications()), 2)
            self.assertIsNone(proc.poll(), session.stderr(proc))

    def test_a_server_that_reads_no_markup_gets_the_body_as_it_is(self):
        with Session() as session, FakeWorkspaceServer() as server:
            daemon = FakeNotificationServer(session, markup=False).start()
            server.add_route("/", headers={"Content-Type": "text/html; charset=utf-8"},
                             body=page('watch(new Notification("Plain", {body: "<b>&"}));'))
            proc = self.start_program(session, server)
            (plain,) = daemon.wait_notifications(1, timeout=LOAD_TIMEOUT)
            self.assertEqual((plain["summary"], plain["body"]), ("Plain", "<b>&"))
            self.wait_report(session, server, event="show", id="1")
            self.assertIsNone(proc.poll(), session.stderr(proc))

    def test_without_a_notification_server_or_a_bus_the_page_gets_error_and_the_program_runs_on(self):
        cases = {
            "no notification server": {},
            "no bus": {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/korvana-test-bus"},
        }
        for name, env_changes in cases.items():
            with self.subTest(name), Session() as session, FakeWorkspaceServer() as server:
                server.add_route("/", headers={"Content-Type": "text/html; charset=utf-8"},
                                 body=page("""
watch(new Notification("first"));
window.addEventListener("load", function () {
  watch(new Notification("second"));
});
"""))
                proc = self.start_program(session, server, env=dict(session.env, **env_changes))
                self.wait_report(session, server, event="error", id="1")
                self.wait_report(session, server, event="error", id="2")
                self.assertIsNone(report_query(server, event="show"))
                self.assertIsNone(proc.poll(), session.stderr(proc))
                session.wait_window(title=WINDOW_TITLE, pid=proc.pid, timeout=WINDOW_TIMEOUT)


if __name__ == "__main__":
    unittest.main()
