"""A small GTK window the harness self-test drives: it shows input it gets in its title.

Usage: probe_window.py TITLE
- typing into its entry sets the title to "typed:<text>"
- clicking its button sets the title to "clicked"
- a delete request (window manager close) prints "delete-event" and exits with status 0
- the lines "hide", "show" and "present" on stdin hide, show and bring the window to the front;
  "urgent" sets its urgency hint
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

WINDOW_WIDTH = 300
WINDOW_HEIGHT = 200
WINDOW_X = 40
WINDOW_Y = 30


def main() -> int:
    window = Gtk.Window(title=sys.argv[1])
    window.set_default_size(WINDOW_WIDTH, WINDOW_HEIGHT)
    window.move(WINDOW_X, WINDOW_Y)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    entry = Gtk.Entry()
    button = Gtk.Button(label="Press")
    box.pack_start(entry, False, False, 0)
    box.pack_start(button, True, True, 0)
    window.add(box)

    entry.connect("changed", lambda e: window.set_title("typed:" + e.get_text()))
    button.connect("clicked", lambda _b: window.set_title("clicked"))

    def on_delete(_window, _event):
        print("delete-event", flush=True)
        Gtk.main_quit()
        return True

    window.connect("delete-event", on_delete)

    def on_stdin(channel, _condition):
        line = channel.readline()
        if not line:
            return False
        command = line.strip()
        if command == "hide":
            window.hide()
        elif command == "show":
            window.show_all()
        elif command == "present":
            window.present()
        elif command == "urgent":
            window.set_urgency_hint(True)
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_stdin)
    window.show_all()
    entry.grab_focus()
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
