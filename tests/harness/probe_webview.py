"""A GTK window with a WebKitGTK view, as the program under test has: its title follows the page's.

Usage: probe_webview.py URL
Prints "web-process-terminated" and exits with status 1 if the web engine's process dies.
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402

WINDOW_WIDTH = 640
WINDOW_HEIGHT = 480
INITIAL_TITLE = "loading"


def main() -> int:
    status = [0]
    window = Gtk.Window(title=INITIAL_TITLE)
    window.set_default_size(WINDOW_WIDTH, WINDOW_HEIGHT)
    view = WebKit2.WebView()
    window.add(view)

    def on_title(web_view, _param):
        window.set_title(web_view.get_title() or INITIAL_TITLE)

    def on_terminated(_web_view, reason):
        print("web-process-terminated", reason, flush=True)
        status[0] = 1
        Gtk.main_quit()

    view.connect("notify::title", on_title)
    view.connect("web-process-terminated", on_terminated)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    view.load_uri(sys.argv[1])
    Gtk.main()
    return status[0]


if __name__ == "__main__":
    sys.exit(main())
