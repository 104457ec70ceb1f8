"""Ask the window manager to maximize a window, or to restore it: a _NET_WM_STATE client message
to the root window, as a pager or a title-bar double click does (EWMH, _NET_WM_STATE).

Usage: x11_maximize_window.py WINDOW_ID add|remove   (DISPLAY from the environment)
Exits 0 when the message was delivered, 1 with a message on stderr otherwise.
"""

from __future__ import annotations

import ctypes
import sys

from x11_delete_window import CLIENT_MESSAGE, FORMAT_32, XEvent, deliver

ACTIONS = {"remove": 0, "add": 1}
SOURCE_PAGER = 2  # a request on the user's behalf
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
SUBSTRUCTURE_REDIRECT_MASK = 1 << 20


def send_state(xlib: ctypes.CDLL, display: int, window: int, action: int) -> str | None:
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    event = XEvent()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = xlib.XInternAtom(display, b"_NET_WM_STATE", False)
    event.xclient.format = FORMAT_32
    event.xclient.data[0] = action
    event.xclient.data[1] = xlib.XInternAtom(display, b"_NET_WM_STATE_MAXIMIZED_VERT", False)
    event.xclient.data[2] = xlib.XInternAtom(display, b"_NET_WM_STATE_MAXIMIZED_HORZ", False)
    event.xclient.data[3] = SOURCE_PAGER
    mask = SUBSTRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_REDIRECT_MASK
    if not xlib.XSendEvent(display, xlib.XDefaultRootWindow(display), False, mask,
                           ctypes.byref(event)):
        return "XSendEvent failed"
    return None


def main(argv: list[str]) -> int:
    if len(argv) != 3 or argv[2] not in ACTIONS:
        print(__doc__, file=sys.stderr)
        return 1
    window = int(argv[1], 0)
    action = ACTIONS[argv[2]]
    return deliver(lambda xlib, display: send_state(xlib, display, window, action), window)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
