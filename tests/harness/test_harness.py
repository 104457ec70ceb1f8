"""Self-test of the end-to-end harness: sessions clean up, input reaches windows, the server behaves."""

import contextlib
import http.client
import io
import json
import os
import re
import stat
import subprocess
import sys
import threading
import unittest
import urllib.error
import urllib.request
from pathlib import Path
from unittest import mock

from korvana_e2e import (FakeWorkspaceServer, Geometry, HarnessError, Session, program_path,
                         wait_until)

HERE = Path(__file__).resolve().parent
PROBE = HERE / "probe_window.py"
WEB_PROBE = HERE / "probe_webview.py"
# The title tells the test what the page can take: "Ready" once the field exists (the title in
# the head comes before the body, so it is set by the field's own script), "focused" once a
# click has given the field the keyboard, then what was typed.
TYPING_PAGE = """<!DOCTYPE html><html><head><title>Loading</title></head><body style="margin:0">
<input style="position:absolute;width:100%;height:100%;box-sizing:border-box"
       onfocus="document.title = 'focused'"
       oninput="document.title = 'typed:' + this.value">
<script>document.title = "Ready";</script></body></html>"""
REPO_ROOT = HERE.parent.parent
LONG_SLEEP = "600"
GENEROUS_TIMEOUT = 30.0
SHORT_WAIT = 0.5  # for waits that are meant to run out
FOCUS_WAIT = 2.0  # how long one click waits for the field to report the focus
BUTTON_POINT = (150, 150)  # inside the probe window's button, which fills its lower part
PAGE_POINT = (100, 100)  # inside the typing page's full-window input
PROBE_GEOMETRY = Geometry(x=40, y=30, width=300, height=200)  # as probe_window.py places itself
PRIVATE_MODE = 0o700
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
MARKER_VAR = "KORVANA_E2E_SESSION"


def processes_with_env(entry: str) -> list[int]:
    found = []
    for proc_dir in Path("/proc").iterdir():
        if not proc_dir.name.isdigit() or int(proc_dir.name) == os.getpid():
            continue
        try:
            if entry.encode() in (proc_dir / "environ").read_bytes().split(b"\0"):
                found.append(int(proc_dir.name))
        except OSError:
            continue
    return found


class SessionLifetimeTest(unittest.TestCase):
    def test_environment_is_isolated_and_private(self):
        outer = {"DISPLAY": ":99", "WAYLAND_DISPLAY": "wayland-9",
                 "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent", "XDG_CONFIG_DIRS": "/etc/xdg"}
        with mock.patch.dict(os.environ, outer), Session() as session:
            env = session.env
            root = Path(env["HOME"]).parent
            for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                         "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS"):
                with self.subTest(name=name):
                    self.assertTrue(Path(env[name]).is_dir())
                    self.assertTrue(Path(env[name]).is_relative_to(root))
            self.assertEqual(stat.S_IMODE(os.stat(env["XDG_RUNTIME_DIR"]).st_mode), PRIVATE_MODE)
            self.assertNotIn("WAYLAND_DISPLAY", env)
            self.assertEqual((env["DISPLAY"], env["DBUS_SESSION_BUS_ADDRESS"]),
                             (session.display, session.bus_address))
            self.assertNotEqual(session.bus_address, outer["DBUS_SESSION_BUS_ADDRESS"])
            self.assertEqual(session.config_dir("com.example.app"),
                             Path(env["XDG_CONFIG_HOME"]) / "com.example.app")
            self.assertEqual(session.machine_config_dir, Path(env["XDG_CONFIG_DIRS"]))

    def test_private_bus_answers_and_has_no_activatable_services(self):
        with Session() as session:
            reply = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.ListActivatableNames"],
                env=session.env, capture_output=True, text=True, timeout=GENEROUS_TIMEOUT,
                check=True)
            names = re.findall(r'string "([^"]+)"', reply.stdout)
            self.assertEqual(names, ["org.freedesktop.DBus"])

    def test_everything_started_is_stopped_and_removed(self):
        with Session() as session:
            root = Path(session.home).parent
            marker = f"{MARKER_VAR}={session.env[MARKER_VAR]}"
            session.start(["sleep", LONG_SLEEP])
            # A grandchild that left our process group, as a daemonising program would.
            session.start(["sh", "-c", f"setsid sleep {LONG_SLEEP} & exec sleep {LONG_SLEEP}"])
            wait_until(lambda: len(session.processes("sleep")) == 3, GENEROUS_TIMEOUT,
                       lambda: f"sleep processes: {session.processes('sleep')}")
        self.assertEqual(processes_with_env(marker), [])
        self.assertFalse(root.exists())

    def test_failure_reports_program_output_then_cleans_up(self):
        class Failure(Exception):
            pass

        report = io.StringIO()
        with self.assertRaises(Failure), contextlib.redirect_stderr(report):
            with Session() as session:
                root = Path(session.home).parent
                marker = f"{MARKER_VAR}={session.env[MARKER_VAR]}"
                proc = session.start(["sh", "-c", f"echo diagnostic-line >&2; exec sleep {LONG_SLEEP}"])
                wait_until(lambda: "diagnostic-line" in session.stderr(proc),
                           GENEROUS_TIMEOUT, "the program's stderr")
                raise Failure()
        self.assertIn("diagnostic-line", report.getvalue())
        self.assertEqual(processes_with_env(marker), [])
        self.assertFalse(root.exists())

    def test_refused_machine_config_cannot_be_written_even_by_root(self):
        with Session() as session:
            session.refuse_machine_config()
            proc = session.start(["sh", "-c", 'mkdir -p "$XDG_CONFIG_DIRS/autostart"'])
            self.assertNotEqual(session.wait_exit(proc, GENEROUS_TIMEOUT), 0)

    def test_output_is_captured_and_exit_code_returned(self):
        with Session() as session:
            proc = session.start(["sh", "-c", 'echo "out $HOME"; echo err >&2; exit 3'])
            self.assertEqual(session.wait_exit(proc, GENEROUS_TIMEOUT), 3)
            self.assertEqual(session.stdout(proc), f"out {session.home}\n")
            self.assertEqual(session.stderr(proc), "err\n")

    def test_wait_exit_reports_a_process_still_running(self):
        with Session() as session:
            proc = session.start(["sh", "-c", f"echo still-here >&2; exec sleep {LONG_SLEEP}"])
            wait_until(lambda: session.stderr(proc), GENEROUS_TIMEOUT, "the program's stderr")
            with self.assertRaisesRegex(HarnessError, "(?s)still running.*still-here"):
                session.wait_exit(proc, SHORT_WAIT)

    def test_missing_executable_is_reported_at_start(self):
        with Session() as session:
            with self.assertRaises(FileNotFoundError):
                session.start(["/nonexistent/korvana-workspace"])

    def test_window_timeout_names_programs_that_ended(self):
        with Session() as session:
            proc = session.start(["sh", "-c", "echo cannot-open-display >&2; exit 4"])
            session.wait_exit(proc, GENEROUS_TIMEOUT)
            with self.assertRaisesRegex(HarnessError, r"(?s)ended with 4.*cannot-open-display"):
                session.wait_window(title="Never shown", timeout=SHORT_WAIT)

    def test_program_path_follows_the_environment(self):
        with mock.patch.dict(os.environ, {"KORVANA_PROGRAM": "/opt/x/korvana-workspace"}):
            self.assertEqual(program_path(), Path("/opt/x/korvana-workspace"))
        with mock.patch.dict(os.environ, clear=True):
            self.assertEqual(program_path(), REPO_ROOT / "build" / "korvana-workspace")


class WindowDrivingTest(unittest.TestCase):
    """One window per test on a shared display (starting Xvfb is the slow part)."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.enterClassContext(Session())

    def start_probe(self, title: str):
        proc = self.session.start([sys.executable, str(PROBE), title], stdin=subprocess.PIPE)
        self.addCleanup(self.stop_probe, proc)
        wid = self.session.wait_window(title=title, pid=proc.pid, timeout=GENEROUS_TIMEOUT)
        return proc, wid

    @staticmethod
    def stop_probe(proc):
        if proc.poll() is None:
            proc.kill()
        proc.wait()
        proc.stdin.close()

    def test_window_is_found_by_title_and_by_process(self):
        proc, wid = self.start_probe("Probe One")
        self.assertTrue(self.session.is_mapped(wid))
        self.assertEqual(self.session.window_title(wid), "Probe One")
        self.assertEqual(self.session.window_pid(wid), proc.pid)
        self.assertEqual(self.session.wait_window(pid=proc.pid), wid)
        self.assertIn(wid, self.session.list_windows(proc.pid))
        self.assertEqual(self.session.wait_window(title=re.compile(r"^Probe \w{3}$")), wid)

    def test_geometry_and_urgency_are_read(self):
        proc, wid = self.start_probe("Probe Geometry")
        self.assertEqual(self.session.window_geometry(wid), PROBE_GEOMETRY)
        self.assertFalse(self.session.is_urgent(wid))
        proc.stdin.write(b"urgent\n")
        proc.stdin.flush()
        wait_until(lambda: self.session.is_urgent(wid), GENEROUS_TIMEOUT, "no urgency hint")

    def test_title_match_is_exact(self):
        self.start_probe("Exact Title")
        with self.assertRaisesRegex(HarnessError, "Exact Title"):
            self.session.wait_window(title="exact title", timeout=SHORT_WAIT)
        with self.assertRaises(HarnessError):
            self.session.wait_window(title="Exact", timeout=SHORT_WAIT)

    def test_hidden_window_is_seen_as_unmapped_and_shown_again(self):
        proc, wid = self.start_probe("Probe Hide")
        proc.stdin.write(b"hide\n")
        proc.stdin.flush()
        self.session.wait_mapped(wid, mapped=False)
        with self.assertRaises(HarnessError):
            self.session.wait_window(title="Probe Hide", timeout=SHORT_WAIT)
        self.assertEqual(self.session.wait_window(title="Probe Hide", visible=False), wid)
        proc.stdin.write(b"show\n")
        proc.stdin.flush()
        self.session.wait_mapped(wid, mapped=True)

    def test_typed_text_and_keys_reach_the_window(self):
        _, wid = self.start_probe("Probe Type")
        self.session.type_text(wid, "ab c")
        self.session.wait_title(wid, "typed:ab c")
        self.session.key(wid, "BackSpace")
        self.session.wait_title(wid, "typed:ab ")

    def test_click_reaches_the_window(self):
        _, wid = self.start_probe("Probe Click")
        self.session.click(wid, *BUTTON_POINT)
        self.session.wait_title(wid, "clicked")

    def test_front_window_is_seen_after_a_click_and_after_present(self):
        first, first_wid = self.start_probe("Probe First")
        second, second_wid = self.start_probe("Probe Second")
        self.session.click(first_wid, *BUTTON_POINT)
        self.assertEqual(self.session.focused_window(), first_wid)
        self.assertEqual(self.session.stacking_order()[0], first_wid)
        second.stdin.write(b"present\n")
        second.stdin.flush()
        wait_until(lambda: self.session.focused_window() == second_wid, GENEROUS_TIMEOUT,
                   lambda: f"focus is on {self.session.focused_window()}, not {second_wid}")
        self.assertEqual(self.session.stacking_order()[0], second_wid)

    def test_close_delivers_a_delete_request_not_a_destroy(self):
        proc, wid = self.start_probe("Probe Close")
        self.session.close_window(wid)
        self.assertEqual(self.session.wait_exit(proc, GENEROUS_TIMEOUT), 0)
        self.assertEqual(self.session.stdout(proc), "delete-event\n")

    def test_close_of_a_window_that_is_gone_is_an_error(self):
        proc, wid = self.start_probe("Probe Gone")
        proc.kill()
        wait_until(lambda: not self.session.window_exists(wid), GENEROUS_TIMEOUT, "window stays")
        with self.assertRaises(HarnessError):
            self.session.close_window(wid)

    def test_screenshot_writes_a_png(self):
        _, wid = self.start_probe("Probe Shot")
        for target in (None, wid):
            with self.subTest(window=target):
                path = self.session.screenshot(self.session.home / f"shot-{target}.png", target)
                self.assertEqual(path.read_bytes()[:len(PNG_SIGNATURE)], PNG_SIGNATURE)


class WebViewTest(unittest.TestCase):
    """The pieces together: a WebKitGTK window in a session, loading from the fake server."""

    def test_web_page_is_loaded_titled_and_typed_into(self):
        with Session() as session, FakeWorkspaceServer() as server:
            server.add_route("/typing", 200, {"Content-Type": "text/html"}, TYPING_PAGE)
            proc = session.start([sys.executable, str(WEB_PROBE), server.url("/typing")])
            wid = session.wait_window(title="Ready", pid=proc.pid, timeout=GENEROUS_TIMEOUT)
            request = server.wait_request("/typing")
            self.assertIn("WebKit", request.headers["user-agent"])
            # On a cold machine the engine may not take input yet when the page is parsed; a
            # click that comes too early is lost, so click until the field says it has the focus.
            def clicked_into_field() -> bool:
                session.click(wid, *PAGE_POINT)
                try:
                    session.wait_title(wid, "focused", timeout=FOCUS_WAIT)
                except HarnessError:
                    return False
                return True

            wait_until(clicked_into_field, GENEROUS_TIMEOUT,
                       lambda: f"the field never took the focus; title "
                               f"{session.window_title(wid)!r}")
            session.type_text(wid, "hi")
            session.wait_title(wid, "typed:hi")
            self.assertIsNone(proc.poll(), session.stdout(proc) + session.stderr(proc))


def fetch(url: str, headers: dict | None = None, method: str = "GET"):
    request = urllib.request.Request(url, headers=headers or {}, method=method)
    try:
        with urllib.request.urlopen(request, timeout=GENEROUS_TIMEOUT) as response:
            return response.status, response.headers, response.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers, error.read()


class FakeWorkspaceServerTest(unittest.TestCase):
    def setUp(self):
        self.server = FakeWorkspaceServer()
        self.server.__enter__()
        self.addCleanup(self.server.stop)

    def test_workspace_info_cors_echoes_origin_or_star(self):
        cases = [({"Origin": "korvana://localhost"}, "korvana://localhost"), ({}, "*")]
        for headers, allowed in cases:
            with self.subTest(headers=headers):
                status, got, body = fetch(self.server.url("/api/workspace-info"), headers)
                self.assertEqual(status, 200)
                self.assertEqual(json.loads(body), {"product": "korvana-workspace"})
                self.assertEqual(got["Access-Control-Allow-Origin"], allowed)
                self.assertEqual(got["Content-Type"], "application/json")

    def test_workspace_info_is_configurable(self):
        cases = [
            (dict(auth_host="auth.example", office_host="office.example"), 200,
             json.dumps({"product": "korvana-workspace", "authHost": "auth.example",
                         "officeHost": "office.example"}).encode(), "application/json"),
            (dict(status=503, body="down", content_type="text/plain"), 503, b"down", "text/plain"),
            (dict(body=b'{"product":"other"}'), 200, b'{"product":"other"}', "application/json"),
        ]
        for changes, status, body, content_type in cases:
            with self.subTest(changes=changes):
                self.server.set_workspace_info(**{"status": 200, "body": None,
                                                  "content_type": "application/json", **changes})
                got_status, headers, got_body = fetch(self.server.url("/api/workspace-info"))
                self.assertEqual((got_status, got_body), (status, body))
                self.assertEqual(headers["Content-Type"], content_type)

    def test_cors_can_be_turned_off(self):
        self.server.set_workspace_info(cors=False)
        _, headers, _ = fetch(self.server.url("/api/workspace-info"), {"Origin": "korvana://x"})
        self.assertIsNone(headers["Access-Control-Allow-Origin"])

    def test_preflight_is_answered_with_cors(self):
        status, headers, _ = fetch(self.server.url("/api/workspace-info"),
                                   {"Origin": "korvana://x", "Access-Control-Request-Method": "GET",
                                    "Access-Control-Request-Headers": "x-test"}, method="OPTIONS")
        self.assertEqual(status, 204)
        self.assertEqual(headers["Access-Control-Allow-Origin"], "korvana://x")
        self.assertEqual(headers["Access-Control-Allow-Headers"], "x-test")

    def test_pages_carry_the_configured_title_and_routes_answer(self):
        _, _, body = fetch(self.server.url("/"))
        self.assertIn(b"<title>Workspace</title>", body)
        self.server.page_title = "Inbox (3) <x>"
        _, _, body = fetch(self.server.url("/mail?folder=1"))
        self.assertIn(b"<title>Inbox (3) &lt;x&gt;</title>", body)
        self.server.add_route("/file.txt", 201, {"Content-Type": "text/plain", "X-Extra": "1"}, "hi")
        status, headers, body = fetch(self.server.url("/file.txt?v=2"))
        self.assertEqual((status, headers["X-Extra"], body), (201, "1", b"hi"))

    def test_requests_are_recorded_and_waited_for(self):
        fetch(self.server.url("/first"), {"X-Probe": "yes"})
        mark = len(self.server.requests)
        fetch(self.server.url("/api/workspace-info?x=1"))
        request = self.server.wait_request("/api/workspace-info", since=mark)
        self.assertEqual((request.method, request.path), ("GET", "/api/workspace-info?x=1"))
        first = self.server.wait_request("/first")
        self.assertEqual(first.headers["x-probe"], "yes")
        with self.assertRaisesRegex(HarnessError, "/first"):
            self.server.wait_request("/first", timeout=SHORT_WAIT, since=mark)

    def test_stop_refuses_connections_and_start_listens_on_the_same_port(self):
        port = self.server.port
        self.server.stop()
        with self.assertRaises(ConnectionRefusedError):
            http.client.HTTPConnection("127.0.0.1", port, timeout=GENEROUS_TIMEOUT).connect()
        self.server.start()
        self.assertEqual(self.server.port, port)
        self.assertEqual(fetch(self.server.url("/"))[0], 200)

    def test_stop_drops_kept_alive_connections(self):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port,
                                                timeout=GENEROUS_TIMEOUT)
        self.addCleanup(connection.close)
        connection.request("GET", "/")
        connection.getresponse().read()
        self.server.stop()
        with self.assertRaises((ConnectionError, http.client.HTTPException)):
            connection.request("GET", "/")
            connection.getresponse().read()

    def test_a_silent_server_does_not_hold_up_stop(self):
        self.server.set_workspace_info(delay=3600)
        client = threading.Thread(target=lambda: self.assertRaises(
            (ConnectionError, http.client.HTTPException, urllib.error.URLError),
            fetch, self.server.url("/api/workspace-info")))
        client.start()
        self.server.wait_request("/api/workspace-info")
        stopper = threading.Thread(target=self.server.stop)
        stopper.start()
        stopper.join(GENEROUS_TIMEOUT)
        self.assertFalse(stopper.is_alive(), "stop() blocked on a delayed answer")
        client.join(GENEROUS_TIMEOUT)
        self.assertFalse(client.is_alive())


if __name__ == "__main__":
    unittest.main()
