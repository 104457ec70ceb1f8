"""Ask an X window to close the way a window manager does: a WM_DELETE_WINDOW client message.

Usage: x11_delete_window.py WINDOW_ID   (DISPLAY from the environment)
Exits 0 when the message was delivered, 1 with a message on stderr otherwise.

Runs as its own process because Xlib's error path may end the process that hit it.
Uses libX11 through ctypes (ICCCM 4.2.8.1, WM_DELETE_WINDOW protocol).
"""

from __future__ import annotations

import ctypes
import ctypes.util
import sys

CLIENT_MESSAGE = 33
NO_EVENT_MASK = 0
CURRENT_TIME = 0
FORMAT_32 = 32
X_EVENT_LONGS = 24


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * X_EVENT_LONGS)]


class XErrorEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("resourceid", ctypes.c_ulong),
        ("serial", ctypes.c_ulong),
        ("error_code", ctypes.c_ubyte),
        ("request_code", ctypes.c_ubyte),
        ("minor_code", ctypes.c_ubyte),
    ]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(XErrorEvent))


def load_xlib() -> ctypes.CDLL:
    name = ctypes.util.find_library("X11") or "libX11.so.6"
    xlib = ctypes.CDLL(name)
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XGetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                     ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                     ctypes.POINTER(ctypes.c_int)]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(XEvent)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XSetErrorHandler.argtypes = [ERROR_HANDLER]
    xlib.XSetErrorHandler.restype = ctypes.c_void_p
    return xlib


def supported_protocols(xlib: ctypes.CDLL, display: int, window: int) -> list[int]:
    protocols = ctypes.POINTER(ctypes.c_ulong)()
    count = ctypes.c_int(0)
    if not xlib.XGetWMProtocols(display, window, ctypes.byref(protocols), ctypes.byref(count)):
        return []
    found = [protocols[i] for i in range(count.value)]
    xlib.XFree(protocols)
    return found


def send_delete(xlib: ctypes.CDLL, display: int, window: int) -> str | None:
    """Send the message; return an error text or None."""
    wm_protocols = xlib.XInternAtom(display, b"WM_PROTOCOLS", False)
    wm_delete = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", False)
    if wm_delete not in supported_protocols(xlib, display, window):
        return f"window {window:#x} does not take part in WM_DELETE_WINDOW (or does not exist)"
    event = XEvent()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = wm_protocols
    event.xclient.format = FORMAT_32
    event.xclient.data[0] = wm_delete
    event.xclient.data[1] = CURRENT_TIME
    if not xlib.XSendEvent(display, window, False, NO_EVENT_MASK, ctypes.byref(event)):
        return "XSendEvent failed"
    return None


def deliver(send, window: int) -> int:
    """Open the display, call send(xlib, display) and wait until the server has taken what it
    sent; 0 when it was delivered, else 1 with a message on stderr. send returns an error text
    or None."""
    xlib = load_xlib()
    errors: list[int] = []

    def on_error(_display: int, event: ctypes.POINTER(XErrorEvent)) -> int:
        errors.append(event.contents.error_code)
        return 0

    handler = ERROR_HANDLER(on_error)
    xlib.XSetErrorHandler(handler)
    display = xlib.XOpenDisplay(None)
    if not display:
        print("cannot open the X display", file=sys.stderr)
        return 1
    try:
        problem = send(xlib, display)
        xlib.XSync(display, False)
    finally:
        xlib.XCloseDisplay(display)
    if problem is None and errors:
        problem = f"X error codes {errors} while sending for window {window:#x}"
    if problem is not None:
        print(problem, file=sys.stderr)
        return 1
    return 0


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 1
    window = int(argv[1], 0)
    return deliver(lambda xlib, display: send_delete(xlib, display, window), window)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
