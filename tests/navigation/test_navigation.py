"""The navigation, new-window and title rules in the real program: links to other origins go to
the desktop's default handler without being loaded, same-origin popups open as windows of their
own with the requested geometry, and the page title becomes the window title, its unread count
asking attention only when it rises."""

from __future__ import annotations

import html
import re
import sys
import unittest
from pathlib import Path

from fake_tray_host import FakeTrayHost
from korvana_e2e import FakeWorkspaceServer, Session, program_path, wait_until

IDENTIFIER = "com.korvana.workspace"
PRODUCT = "Korvana Workspace"
WINDOW_TIMEOUT = 60.0
LOAD_TIMEOUT = 60.0
HANDLER_TIMEOUT = 30.0
# A page's close request ends its popup as promptly as a close button does.
CLOSE_TIMEOUT = 4.0
# A page without a title shows as one about a second after it commits, loaded or not.
UNTITLED_TIMEOUT = 3.0
# Areas of the test page (one 100-pixel band each), as points relative to the window.
LINK_POINT = (640, 50)
OPEN_POINT = (640, 150)

WORKSPACE_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>{title}</title>
<style>
  html, body {{ margin: 0; }}
  a, button {{ display: block; box-sizing: border-box; width: 100%; height: 100px; margin: 0; }}
</style>
<a id="out" href="{outside}">outside</a>
<button id="open">open</button>
<script>
  document.cookie = "session=shared; path=/";
  const requests = [
    () => window.open("/popup-one", "", "width=600,height=540,left=10,top=20"),
    () => window.open("about:blank"),
    () => window.open(URL.createObjectURL(
        new Blob(["<title>blob</title>"], {{type: "text/html"}}))),
    () => window.open("/popup-two", "", "width=500,height=560,left=30,top=40"),
  ];
  let asked = 0;
  document.getElementById("open").addEventListener("click", () => {{
    const popup = requests[asked++]();
    document.title = "asked " + asked + " " + (popup ? "window" : "none");
  }});
</script>
"""

# The count rises on a click while the page has the focus, and again when the page loses it.
TITLE_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>Inbox</title>
<style>
  html, body { margin: 0; }
  button { display: block; width: 100%; height: 100px; margin: 0; }
</style>
<button id="count">count</button>
<button id="open">open</button>
<script>
  document.getElementById("count").addEventListener("click", () => {
    document.title = "(2) Inbox";
  });
  document.getElementById("open").addEventListener("click", () => {
    window.open("/popup-one", "", "width=600,height=540,left=600,top=200");
    window.addEventListener("blur", () => { document.title = "(3) Inbox"; }, {once: true});
  });
</script>
"""

# The first load opens a popup on a click and reloads itself once the popup has the focus. The
# reloaded page marks its title, with the same count, once loaded, then takes its title (or the
# page to go to) from the server's /next.
RELOADING_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>(3) Inbox</title>
<style>
  html, body { margin: 0; }
  div, button { display: block; width: 100%; height: 100px; margin: 0; }
</style>
<div></div>
<button id="open">open</button>
<script>
  const loads = Number(sessionStorage.getItem("loads") || 0) + 1;
  sessionStorage.setItem("loads", String(loads));
  if (loads === 1) {
    document.getElementById("open").addEventListener("click", () => {
      window.addEventListener("blur", () => { location.reload(); }, {once: true});
      window.open("/popup-one", "", "width=400,height=300,left=700,top=400");
    });
  } else {
    window.addEventListener("load", () => {
      document.title = "(3) Inbox, reloaded";
      let leaving = false;
      const poll = setInterval(() => {
        fetch("/next", {cache: "no-store"}).then((r) => r.text()).then((next) => {
          if (leaving) {
            return;
          }
          if (next.startsWith("/")) {
            leaving = true;
            clearInterval(poll);
            location.href = next;
          } else if (next) {
            document.title = next;
          }
        }).catch(() => {});
      }, 100);
    });
  }
</script>
"""

UNTITLED_PAGE = """<!doctype html>
<meta charset="utf-8">
<p>no title here</p>
"""

COUNTED_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>(5) Inbox</title>
<style>html, body {{ margin: 0; }} a {{ display: block; height: 100px; }}</style>
<a href="/untitled-loading">untitled</a>
"""
# An image that never comes keeps the page's load from finishing.
UNTITLED_LOADING_PAGE = """<!doctype html>
<meta charset="utf-8">
<p>no title here</p>
<img src="{stalled}/never.png">
"""

# Each band of the page leaves it in its own way; the last band proves the page shown is the same
# document (its identity in the title) with its timers running.
EXITS_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>loading</title>
<style>
  html, body {{ margin: 0; }}
  a, button {{ display: block; box-sizing: border-box; width: 100%; height: {band}px; margin: 0; }}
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
EXIT_BAND = 60

# Cross-origin frames that leave by a link, a form and a script, each to a third site, whose
# pages report to the workspace page where they landed.
FRAMES_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>Frames</title>
<script>
  const landed = new Set();
  addEventListener("message", (event) => {{
    landed.add(event.data);
    document.title = "landed " + [...landed].sort().join(" ");
  }});
</script>
<iframe src="{frames}/frame-link"></iframe>
<iframe src="{frames}/frame-form"></iframe>
<iframe src="{frames}/frame-script"></iframe>
"""
FRAME_LINK = """<!doctype html><a id="go" href="{third}/landed-link">go</a>
<script>document.getElementById("go").click();</script>"""
FRAME_FORM = """<!doctype html><form id="go" method="post" action="{third}/landed-form">
<input name="field" value="1"></form><script>document.getElementById("go").submit();</script>"""
FRAME_SCRIPT = """<!doctype html><script>location.href = "{third}/landed-script";</script>"""
LANDED = """<!doctype html><script>parent.postMessage(location.pathname, "*");</script>"""

# A frame of another site sends the top-level document, on a real click, to a blob of its own
# made to pass for the workspace; the page tells when the frame has tried, and marks its title.
TAKEOVER_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>loading</title>
<style>
  html, body {{ margin: 0; }}
  iframe, button {{ display: block; box-sizing: border-box; border: 0; width: 100%;
                    height: 100px; margin: 0; }}
</style>
<iframe src="{frames}/takeover"></iframe>
<button id="mark">mark</button>
<script>
  const doc = Math.random().toString(36).slice(2);
  document.title = "Workspace " + doc;
  addEventListener("message", (event) => {{
    if (event.data === "tried") {{
      document.title = "tried " + doc;
    }}
  }});
  document.getElementById("mark").addEventListener("click", () => {{
    document.title = "mark " + doc;
  }});
</script>
"""
TAKEOVER_FRAME = """<!doctype html>
<style>
  html, body { margin: 0; }
  button { display: block; width: 100%; height: 100px; margin: 0; }
</style>
<button id="go">go</button>
<script>
  const fake = "<title>(99) Inbox</title><p>Session expired. Password: <input type=password>";
  document.getElementById("go").addEventListener("click", () => {
    top.location = URL.createObjectURL(new Blob([fake], {type: "text/html"}));
    parent.postMessage("tried", "*");
  });
</script>
"""

# "main" asks to be closed by script, then opens a popup that closes itself on a click, as a
# sign-in popup does when it is done (twice over, as a page and a library of it may).
CLOSING_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>Workspace</title>
<style>
  html, body { margin: 0; }
  button { display: block; width: 100%; height: 100px; margin: 0; }
</style>
<button id="close">close</button>
<button id="open">open</button>
<script>
  document.getElementById("close").addEventListener("click", () => {
    window.close();
    document.title = "Workspace, asked to close";
  });
  document.getElementById("open").addEventListener("click", () => {
    window.open("/signed-in", "", "width=400,height=300,left=700,top=400");
  });
</script>
"""
SELF_CLOSING_POPUP = """<!doctype html>
<meta charset="utf-8">
<title>Signed in</title>
<style>html, body, button { margin: 0; width: 100%; height: 100%; }</style>
<button onclick="window.close(); window.close()">done</button>
"""

POPUP_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>loading</title>
<script>
  document.title = "{name} opener:" + (window.opener ? "yes" : "no") + " " + document.cookie;
</script>
"""

RECORDER = """import sys
with open(sys.argv[1], "a", encoding="utf-8") as record:
    record.write(sys.argv[2] + "\\n")
"""

HANDLED_SCHEMES = ("http", "https", "mailto", "tel")


def settings_text(origin: str) -> str:
    return ('{\n  "closeToTray": true,\n  "workspace": {\n    "origin": "' + origin + '",\n'
            '    "authHost": null,\n    "officeHost": null\n  }\n}')


def script_exit(url: str) -> str:
    """A band whose click makes the page's script send the top-level document to `url`."""
    return f'<button onclick="location.href = \'{url}\'">{html.escape(url)}</button>'


def html_route(server: FakeWorkspaceServer, path: str, page: str) -> None:
    server.add_route(path, 200, {"Content-Type": "text/html; charset=utf-8"}, page)


def tooltip_title(host: FakeTrayHost) -> str:
    return host.item_property("ToolTip")[2]


def without_rule_list(session: Session) -> None:
    # The engine cannot store a compiled list where a file takes the folder's place.
    cache = session.cache_dir(IDENTIFIER)
    cache.mkdir(parents=True, exist_ok=True)
    (cache / "navigation-rules").write_text("not a folder")


class NavigationTest(unittest.TestCase):
    def install_recording_handler(self, session: Session) -> Path:
        """A desktop whose default handler for http, https and mailto appends its argument to a
        file: a desktop entry and the MIME associations in the session's own XDG folders."""
        record = session.home / "opened.txt"
        recorder = session.home / "record_url.py"
        recorder.write_text(RECORDER)
        applications = Path(session.env["XDG_DATA_HOME"]) / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        mime_types = ";".join(f"x-scheme-handler/{scheme}" for scheme in HANDLED_SCHEMES)
        (applications / "recorder.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Recorder\n"
            f"Exec={sys.executable} {recorder} {record} %u\n"
            f"MimeType={mime_types};\nNoDisplay=true\n")
        defaults = "".join(f"x-scheme-handler/{scheme}=recorder.desktop\n"
                           for scheme in HANDLED_SCHEMES)
        (Path(session.env["XDG_CONFIG_HOME"]) / "mimeapps.list").write_text(
            "[Default Applications]\n" + defaults)
        return record

    def wait_handled(self, session: Session, record: Path) -> list[str]:
        """The URLs the desktop's handler was given, once it has been given any."""
        return wait_until(
            lambda: record.exists() and record.read_text().splitlines(), HANDLER_TIMEOUT,
            lambda: f"the handler was not started\n{session.describe_programs()}")

    def start_on_workspace(self, session: Session, server: FakeWorkspaceServer):
        folder = session.config_dir(IDENTIFIER)
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "settings.json").write_text(settings_text(server.origin))
        return session.start([program_path()])

    def test_a_link_to_another_origin_reaches_the_desktop_handler_and_is_not_loaded(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server, \
                FakeWorkspaceServer() as other:
            record = self.install_recording_handler(session)
            outside = other.url("/elsewhere?from=workspace")
            html_route(server, "/", WORKSPACE_PAGE.format(title="Workspace", outside=outside))
            proc = self.start_on_workspace(session, server)
            wid = session.wait_window(title="Workspace", pid=proc.pid, timeout=WINDOW_TIMEOUT)

            session.click(wid, *LINK_POINT)
            opened = self.wait_handled(session, record)
            self.assertEqual(opened, [outside])
            self.assertEqual(other.requests, [])
            self.assertEqual(session.window_title(wid), "Workspace")
            self.assertIsNone(proc.poll(), session.stderr(proc))

    def assert_exits_handed_over(self, session: Session, server: FakeWorkspaceServer,
                                 other: FakeWorkspaceServer, exits: list[tuple[str, str]],
                                 other_receives_nothing: bool = True):
        """Starts on a page with a band for each (band, URL handed over); clicks them in turn:
        each URL reaches the desktop's handler once, the page shown stays the same document
        with its timers running, and (unless told otherwise) the other server receives nothing.
        Returns the program."""
        record = self.install_recording_handler(session)
        bands = "\n".join(band for band, _ in exits)
        html_route(server, "/", EXITS_PAGE.format(band=EXIT_BAND, bands=bands))
        proc = self.start_on_workspace(session, server)
        wid = session.wait_window(title=re.compile("^Workspace "), pid=proc.pid,
                                  timeout=WINDOW_TIMEOUT)
        doc = session.window_title(wid).split(" ", 1)[1]
        mark_point = (640, EXIT_BAND * len(exits) + EXIT_BAND // 2)

        for index, (band, expected) in enumerate(exits):
            with self.subTest(band):
                session.click(wid, 640, EXIT_BAND * index + EXIT_BAND // 2)
                opened = wait_until(
                    lambda: record.exists() and len(record.read_text().splitlines()) > index
                    and record.read_text().splitlines(), HANDLER_TIMEOUT,
                    lambda: f"nothing handed over\n{session.describe_programs()}")
                self.assertEqual(opened[index:], [expected])
                session.click(wid, *mark_point)
                session.wait_title(wid, f"mark {index + 1} {doc}", LOAD_TIMEOUT)
        if other_receives_nothing:
            self.assertEqual(other.requests, [])
        self.assertIsNone(proc.poll(), session.stderr(proc))
        return proc

    def test_every_way_out_of_the_top_level_page_is_handed_over_and_the_page_stays(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server, \
                FakeWorkspaceServer() as other:
            local = f"http://localhost:{other.port}/local-service"
            server.add_route("/moved", 302, {"Location": other.url("/by-redirect")}, "")
            server.add_route("/moved-twice", 302, {"Location": "/moved-on"}, "")
            server.add_route("/moved-on", 302, {"Location": other.url("/by-redirects")}, "")
            self.assert_exits_handed_over(session, server, other, [
                (script_exit("mailto:someone@example.com"), "mailto:someone@example.com"),
                (script_exit("tel:+15550100"), "tel:+15550100"),
                (script_exit(other.url("/by-script")), other.url("/by-script")),
                (script_exit(local), local),
                (f'<a href="{other.url("/by-link")}">link</a>', other.url("/by-link")),
                (script_exit("/moved"), other.url("/by-redirect")),
                (script_exit("/moved-twice"), other.url("/by-redirects")),
            ])
            self.assertEqual([r.path for r in server.requests if r.path.startswith("/moved")],
                             ["/moved", "/moved-twice", "/moved-on"])

    def test_without_a_rule_list_top_level_exits_are_still_handed_over(self) -> None:
        # Without the list a move to another site is told from a frame's only when its request
        # starts, so that request may leave before it is stopped (or not: the two race); it is
        # still handed over, and the page stays.
        with Session() as session, FakeWorkspaceServer() as server, \
                FakeWorkspaceServer() as other:
            without_rule_list(session)
            proc = self.assert_exits_handed_over(session, server, other, [
                (script_exit("mailto:someone@example.com"), "mailto:someone@example.com"),
                (f'<a href="{other.url("/by-link")}">link</a>', other.url("/by-link")),
                (script_exit(other.url("/by-script")), other.url("/by-script")),
            ], other_receives_nothing=False)
            reached = [r.path for r in other.requests]
            self.assertEqual(len(reached), len(set(reached)), reached)
            self.assertLessEqual(set(reached), {"/by-link", "/by-script"})
            self.assertIn("the navigation rules could not be compiled", session.stderr(proc))

    def assert_frames_navigate_freely(self, session: Session) -> None:
        with FakeWorkspaceServer() as server, FakeWorkspaceServer() as frames, \
                FakeWorkspaceServer() as third:
            record = self.install_recording_handler(session)
            html_route(server, "/", FRAMES_PAGE.format(frames=frames.origin))
            html_route(frames, "/frame-link", FRAME_LINK.format(third=third.origin))
            html_route(frames, "/frame-form", FRAME_FORM.format(third=third.origin))
            html_route(frames, "/frame-script", FRAME_SCRIPT.format(third=third.origin))
            for path in ("/landed-link", "/landed-form", "/landed-script"):
                html_route(third, path, LANDED)
            proc = self.start_on_workspace(session, server)
            wid = session.wait_window(title=re.compile("^(Frames|landed)"), pid=proc.pid,
                                      timeout=WINDOW_TIMEOUT)

            session.wait_title(wid, "landed /landed-form /landed-link /landed-script",
                               LOAD_TIMEOUT)
            self.assertEqual(third.wait_request("/landed-form").method, "POST")
            self.assertFalse(record.exists(), record.exists() and record.read_text())
            self.assertIsNone(proc.poll(), session.stderr(proc))

    def test_frames_navigate_freely_and_nothing_is_handed_over(self) -> None:
        with Session() as session:
            self.assert_frames_navigate_freely(session)

    def test_without_a_rule_list_frames_still_navigate_freely(self) -> None:
        with Session() as session:
            without_rule_list(session)
            self.assert_frames_navigate_freely(session)

    def test_a_frame_cannot_send_the_window_to_a_blob_of_its_own(self) -> None:
        with Session() as session:
            self.assert_no_blob_takeover(session)

    def test_without_a_rule_list_a_frame_cannot_send_the_window_to_its_blob(self) -> None:
        with Session() as session:
            without_rule_list(session)
            self.assert_no_blob_takeover(session)

    def assert_no_blob_takeover(self, session: Session) -> None:
        with FakeWorkspaceServer() as server, FakeWorkspaceServer() as frames:
            record = self.install_recording_handler(session)
            html_route(server, "/", TAKEOVER_PAGE.format(frames=frames.origin))
            html_route(frames, "/takeover", TAKEOVER_FRAME)
            host = FakeTrayHost(session).start()
            proc = self.start_on_workspace(session, server)
            wid = session.wait_window(title=re.compile("^Workspace "), pid=proc.pid,
                                      timeout=WINDOW_TIMEOUT)
            doc = session.window_title(wid).split(" ", 1)[1]
            frames.wait_request("/takeover")

            # The frame's click comes before its page has loaded: click until it has tried.
            wait_until(lambda: session.click(wid, *LINK_POINT) or
                       session.window_title(wid) != f"Workspace {doc}", LOAD_TIMEOUT,
                       lambda: f"the frame never tried; title {session.window_title(wid)!r}")
            self.assertEqual(session.window_title(wid), f"tried {doc}")
            # The same document still answers: the blob was never shown.
            session.click(wid, *OPEN_POINT)
            session.wait_title(wid, f"mark {doc}", LOAD_TIMEOUT)
            self.assertEqual(tooltip_title(host), PRODUCT)
            self.assertFalse(record.exists(), record.exists() and record.read_text())
            self.assertIsNone(proc.poll(), session.stderr(proc))

    def test_window_open_on_the_workspace_origin_opens_popups_denying_about_and_blob(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            record = self.install_recording_handler(session)
            html_route(server, "/", WORKSPACE_PAGE.format(title="Workspace", outside="/"))
            html_route(server, "/popup-one", POPUP_PAGE.format(name="Popup one"))
            html_route(server, "/popup-two", POPUP_PAGE.format(name="Popup two"))
            proc = self.start_on_workspace(session, server)
            wid = session.wait_window(title="Workspace", pid=proc.pid, timeout=WINDOW_TIMEOUT)

            for asked, answer in ((1, "window"), (2, "none"), (3, "none"), (4, "window")):
                session.click(wid, *OPEN_POINT)
                session.wait_title(wid, f"asked {asked} {answer}", LOAD_TIMEOUT)

            expected = {
                "Popup one": (10, 20, 600, 540),
                "Popup two": (30, 40, 500, 560),
            }
            for name, geometry in expected.items():
                with self.subTest(name):
                    popup = session.wait_window(title=f"{name} opener:yes session=shared",
                                                pid=proc.pid, timeout=WINDOW_TIMEOUT)
                    self.assertEqual(tuple(session.window_geometry(popup)), geometry)
            shown = session.list_windows(proc.pid, visible=True)
            self.assertEqual(len(shown), 3, session.describe_windows())
            self.assertFalse(record.exists())

    def test_a_popup_closes_itself_by_script_and_main_does_not(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            html_route(server, "/", CLOSING_PAGE)
            html_route(server, "/signed-in", SELF_CLOSING_POPUP)
            proc = self.start_on_workspace(session, server)
            wid = session.wait_window(title="Workspace", pid=proc.pid, timeout=WINDOW_TIMEOUT)

            session.click(wid, *LINK_POINT)
            session.wait_title(wid, "Workspace, asked to close", LOAD_TIMEOUT)
            session.click(wid, *OPEN_POINT)
            popup = session.wait_window(title="Signed in", pid=proc.pid, timeout=WINDOW_TIMEOUT)
            session.click(popup, 100, 100)
            wait_until(lambda: not session.window_exists(popup), CLOSE_TIMEOUT,
                       lambda: f"the popup stayed open\n{session.describe_windows()}")
            self.assertEqual(session.list_windows(proc.pid, visible=True), [wid],
                             session.describe_windows())
            self.assertIsNone(proc.poll(), session.stderr(proc))

    def test_page_title_is_the_window_title_and_a_rise_out_of_focus_asks_attention(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            html_route(server, "/", TITLE_PAGE)
            html_route(server, "/popup-one", POPUP_PAGE.format(name="Popup one"))
            proc = self.start_on_workspace(session, server)
            wid = session.wait_window(title="Inbox", pid=proc.pid, timeout=WINDOW_TIMEOUT)

            # A click in the focused window: the count rises without a request for attention.
            session.click(wid, *LINK_POINT)
            session.wait_title(wid, "(2) Inbox", LOAD_TIMEOUT)
            self.assertFalse(session.is_urgent(wid))

            # Focus moves to a popup: the page, out of focus, raises its count.
            session.click(wid, *OPEN_POINT)
            popup = session.wait_window(title=re.compile("^Popup one"), pid=proc.pid,
                                        timeout=WINDOW_TIMEOUT)
            session.click(popup, 5, 5)
            session.wait_title(wid, "(3) Inbox", LOAD_TIMEOUT)
            wait_until(lambda: session.is_urgent(wid), LOAD_TIMEOUT,
                       lambda: f"no urgency hint; focus on {session.focused_window()}")
            self.assertFalse(session.is_urgent(popup))

            session.click(wid, 5, 5)
            wait_until(lambda: not session.is_urgent(wid), LOAD_TIMEOUT,
                       "the urgency hint stayed after the window got the focus")

    def test_a_reload_to_the_same_count_asks_no_attention_and_a_rise_does(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server:
            html_route(server, "/", RELOADING_PAGE)
            html_route(server, "/popup-one", POPUP_PAGE.format(name="Popup one"))
            html_route(server, "/untitled", UNTITLED_PAGE)
            server.add_route("/next", body="")
            host = FakeTrayHost(session).start()
            proc = self.start_on_workspace(session, server)
            wid = session.wait_window(title="(3) Inbox", pid=proc.pid, timeout=WINDOW_TIMEOUT)

            # The click that opens the popup gives "main" the focus, which clears a request for
            # attention left by the first load.
            session.click(wid, *OPEN_POINT)
            popup = session.wait_window(title=re.compile("^Popup one"), pid=proc.pid,
                                        timeout=WINDOW_TIMEOUT)
            wait_until(lambda: not session.is_urgent(wid), LOAD_TIMEOUT,
                       "the urgency hint stayed while the window had the focus")

            # The popup takes the focus; "main" reloads to a page of the same count.
            session.click(popup, 5, 5)
            session.wait_title(wid, "(3) Inbox, reloaded", LOAD_TIMEOUT)
            self.assertNotEqual(session.focused_window(), wid)
            self.assertFalse(session.is_urgent(wid), "the reload asked for attention")
            self.assertEqual(tooltip_title(host), f"{PRODUCT} (3 unread)")

            server.add_route("/next", body="(4) Inbox")
            wait_until(lambda: session.is_urgent(wid), LOAD_TIMEOUT,
                       lambda: f"no urgency hint; focus on {session.focused_window()}")
            self.assertEqual(tooltip_title(host), f"{PRODUCT} (4 unread)")

            # A page that sets no title leaves no count behind.
            server.add_route("/next", body="/untitled")
            wait_until(lambda: tooltip_title(host) == PRODUCT, LOAD_TIMEOUT,
                       lambda: f"tooltip is {tooltip_title(host)!r}")
            self.assertIsNone(proc.poll(), session.stderr(proc))

    def test_a_page_without_a_title_whose_load_never_ends_leaves_no_count(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server, \
                FakeWorkspaceServer() as stalled:
            stalled.page_fault = "silent"
            html_route(server, "/", COUNTED_PAGE.format())
            html_route(server, "/untitled-loading",
                       UNTITLED_LOADING_PAGE.format(stalled=stalled.origin))
            host = FakeTrayHost(session).start()
            proc = self.start_on_workspace(session, server)
            wid = session.wait_window(title="(5) Inbox", pid=proc.pid, timeout=WINDOW_TIMEOUT)
            wait_until(lambda: tooltip_title(host) == f"{PRODUCT} (5 unread)", LOAD_TIMEOUT,
                       lambda: f"tooltip is {tooltip_title(host)!r}")

            session.click(wid, *LINK_POINT)
            stalled.wait_request("/never.png")
            wait_until(lambda: tooltip_title(host) == PRODUCT, UNTITLED_TIMEOUT,
                       lambda: f"tooltip is {tooltip_title(host)!r}")
            self.assertNotEqual(session.window_title(wid), "(5) Inbox")
            self.assertIsNone(proc.poll(), session.stderr(proc))


if __name__ == "__main__":
    unittest.main()
