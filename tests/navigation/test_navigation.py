"""The navigation, new-window and title rules in the real program: links to other origins go to
the desktop's default handler without being loaded, same-origin popups open as windows of their
own with the requested geometry, and the page title becomes the window title, its unread count
asking attention only when it rises."""

from __future__ import annotations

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

# A script of the page sends "main" elsewhere; a second click proves the page is still the one shown.
SCRIPT_NAVIGATION_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>Workspace</title>
<style>
  html, body {{ margin: 0; }}
  button {{ display: block; width: 100%; height: 100px; margin: 0; }}
</style>
<button id="go">go</button>
<button id="mark">mark</button>
<script>
  document.getElementById("go").addEventListener("click", () => {{
    location.href = "{outside}";
  }});
  document.getElementById("mark").addEventListener("click", () => {{
    document.title = "still the workspace";
  }});
</script>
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

HANDLED_SCHEMES = ("http", "https", "mailto")


def settings_text(origin: str) -> str:
    return ('{\n  "closeToTray": true,\n  "workspace": {\n    "origin": "' + origin + '",\n'
            '    "authHost": null,\n    "officeHost": null\n  }\n}')


def html_route(server: FakeWorkspaceServer, path: str, page: str) -> None:
    server.add_route(path, 200, {"Content-Type": "text/html; charset=utf-8"}, page)


def tooltip_title(host: FakeTrayHost) -> str:
    return host.item_property("ToolTip")[2]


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

    def test_a_script_sending_main_to_another_origin_is_stopped_and_handed_over(self) -> None:
        with Session() as session, FakeWorkspaceServer() as server, \
                FakeWorkspaceServer() as other:
            record = self.install_recording_handler(session)
            outside = other.url("/elsewhere")
            html_route(server, "/", SCRIPT_NAVIGATION_PAGE.format(outside=outside))
            html_route(other, "/elsewhere", "<!doctype html><title>Elsewhere</title>")
            proc = self.start_on_workspace(session, server)
            wid = session.wait_window(title="Workspace", pid=proc.pid, timeout=WINDOW_TIMEOUT)

            session.click(wid, *LINK_POINT)
            opened = self.wait_handled(session, record)
            self.assertEqual(opened, [outside])
            session.click(wid, *OPEN_POINT)
            session.wait_title(wid, "still the workspace", LOAD_TIMEOUT)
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

if __name__ == "__main__":
    unittest.main()
