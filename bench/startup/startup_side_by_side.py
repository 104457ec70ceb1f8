"""Start-up side by side: the shell on a saved workspace against the engine's floor (and Chromium).

Usage: startup_side_by_side.py [--runs N] [--no-chromium]
  (PYTHONPATH must hold tests/support; KORVANA_PROGRAM is the shell, KORVANA_ENGINE_FLOOR the
  minimal GTK 3 + WebKitGTK program built beside this script)

Each contender shows the same page, served on the loopback, whose background is one colour:
  the shell       its launcher page connects to the saved workspace and loads it
  engine floor    one window and one web view loading the page, with the policy the shell chooses
  chromium        `chromium --app=<page>` with a fresh profile, when Chromium is installed
For each start it records, from the spawn:
  request    the workspace page's request reaching the server (the server's clock)
  on screen  the page's colour seen in the window (pixels read from the X server)
  anon PSS   anonymous proportional memory of the whole process tree, a second after the page
             shows (SETTLE_SECONDS)
  CPU        user + system time of the process tree up to then
Cold is a first start on a fresh home, warm a second start on the same home. Contenders run
interleaved, each round in another order, and the figures are medians. Each start has an X
server, session bus and home of its own. Not a test: nothing here passes or fails.
"""

from __future__ import annotations

import argparse
import ctypes
import ctypes.util
import dataclasses
import os
import shutil
import signal
import statistics
import subprocess
import time
from collections.abc import Callable
from pathlib import Path

from korvana_e2e import FakeWorkspaceServer, Session

DEFAULT_RUNS = 7
IDENTIFIER = "com.korvana.workspace"
PAGE_COLOUR = 0x1D6FA3
PAGE = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Workspace</title>"
        "<style>html,body{margin:0;height:100%;background:#"
        + f"{PAGE_COLOUR:06x}" + "}</style></head><body></body></html>")
WORKSPACE_PATH = "/"
# Inside every contender's window: each is placed at the screen's origin, 1280 × 820.
SAMPLE_POINT = (640, 400)
WINDOW_SIZE = (1280, 820)
POLL_SECONDS = 0.005
SHOW_TIMEOUT = 60.0
# After the page shows, the start's last work (the load's end, the first idle tasks) is let finish
# before memory and CPU are read, the same for every contender.
SETTLE_SECONDS = 1.0
EXIT_TIMEOUT = 15.0
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
COMPOSITING_VAR = "WEBKIT_DISABLE_COMPOSITING_MODE"
CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync"]

METRICS = ("request", "on screen", "anon PSS", "CPU")
UNITS = {"request": "ms", "on screen": "ms", "anon PSS": "MiB", "CPU": "ms"}


@dataclasses.dataclass(frozen=True)
class Contender:
    name: str
    # The command for one start, given the session, the page's URL and the server's origin.
    command: Callable[[Session, FakeWorkspaceServer], list[str]]


# -- process tree ------------------------------------------------------------------------------

def _children_by_parent() -> dict[int, list[int]]:
    children: dict[int, list[int]] = {}
    for entry in os.scandir("/proc"):
        if not entry.name.isdigit():
            continue
        try:
            stat = Path(entry.path, "stat").read_text()
        except OSError:
            continue
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry.name))
    return children


def process_tree(root: int) -> list[int]:
    children = _children_by_parent()
    tree, pending = [], [root]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending.extend(children.get(pid, []))
    return tree


def anonymous_pss_kib(pid: int) -> int:
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss_Anon:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_ms(pid: int) -> float:
    """User and system time of pid and of the children it has reaped."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return 0.0
    fields = stat[stat.rindex(")") + 2:].split()
    utime, stime, cutime, cstime = (int(fields[i]) for i in range(11, 15))
    return (utime + stime + cutime + cstime) * 1000.0 / CLOCK_TICKS


# -- one start ---------------------------------------------------------------------------------

class Screen:
    """Pixels of the session's X server, read through a connection of this process (Xlib)."""

    _ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)
    _Z_PIXMAP = 2

    def __init__(self, display_name: str) -> None:
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x11 = x11
        self._display = x11.XOpenDisplay(display_name.encode())
        if not self._display:
            raise RuntimeError(f"cannot open the display {display_name}")
        self._root = x11.XDefaultRootWindow(self._display)

    def close(self) -> None:
        self._x11.XCloseDisplay(self._display)

    def pixel(self, x: int, y: int) -> int:
        """The pixel's 0xRRGGBB value (the screen is 24-bit true colour)."""
        image = self._x11.XGetImage(self._display, self._root, x, y, 1, 1, self._ALL_PLANES,
                                    self._Z_PIXMAP)
        if not image:
            return -1
        value = self._x11.XGetPixel(image, 0, 0)
        self._x11.XDestroyImage(image)
        return value


def stop(session: Session, proc: subprocess.Popen) -> None:
    """Close the windows as a window manager would; end the process group if that is not enough."""
    for wid in session.list_windows(proc.pid, visible=True):
        session.close_window(wid)
    try:
        proc.wait(timeout=EXIT_TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


def one_start(session: Session, screen: Screen, server: FakeWorkspaceServer,
              argv: list[str]) -> dict[str, float]:
    seen_requests = len(server.requests)
    spawned = time.monotonic()
    proc = session.start(argv)
    deadline = spawned + SHOW_TIMEOUT
    while screen.pixel(*SAMPLE_POINT) != PAGE_COLOUR:
        if proc.poll() is not None or time.monotonic() > deadline:
            stop(session, proc)
            raise RuntimeError(f"{argv[0]}: the page did not show (exit status {proc.poll()}):\n"
                               f"{session.stderr(proc)[-2000:]}")
        time.sleep(POLL_SECONDS)
    shown = time.monotonic()
    time.sleep(SETTLE_SECONDS)
    tree = process_tree(proc.pid)
    anon_kib = sum(anonymous_pss_kib(pid) for pid in tree)
    cpu = sum(cpu_ms(pid) for pid in tree)
    requests = [r for r in server.requests[seen_requests:]
                if r.method == "GET" and r.path.split("?", 1)[0] == WORKSPACE_PATH]
    stop(session, proc)
    if not requests:
        raise RuntimeError(f"{argv[0]}: the page showed without a request for it")
    return {
        "request": (requests[0].time - spawned) * 1000.0,
        "on screen": (shown - spawned) * 1000.0,
        "anon PSS": anon_kib / 1024.0,
        "CPU": cpu,
    }


def cold_and_warm(contender: Contender) -> dict[str, dict[str, float]]:
    with Session() as session, FakeWorkspaceServer() as server:
        # Each contender chooses its own way of painting, as it would on a user's desktop.
        session.env.pop(COMPOSITING_VAR, None)
        server.add_route(WORKSPACE_PATH, 200, {"Content-Type": "text/html; charset=utf-8"}, PAGE)
        screen = Screen(session.display)
        try:
            argv = contender.command(session, server)
            return {"cold": one_start(session, screen, server, argv),
                    "warm": one_start(session, screen, server, argv)}
        finally:
            screen.close()


# -- contenders --------------------------------------------------------------------------------

def shell_command(program: Path) -> Callable[[Session, FakeWorkspaceServer], list[str]]:
    def command(session: Session, server: FakeWorkspaceServer) -> list[str]:
        folder = session.config_dir(IDENTIFIER)
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "settings.json").write_text(
            '{\n  "closeToTray": false,\n  "workspace": {\n    "origin": "' + server.origin +
            '",\n    "authHost": null,\n    "officeHost": null\n  }\n}')
        return [str(program)]
    return command


def floor_command(floor: Path, policy: str) -> Callable[[Session, FakeWorkspaceServer], list[str]]:
    return lambda _session, server: [str(floor), "--policy", policy, server.url(WORKSPACE_PATH)]


def chromium_command(chromium: str) -> Callable[[Session, FakeWorkspaceServer], list[str]]:
    def command(session: Session, server: FakeWorkspaceServer) -> list[str]:
        profile = session.home / "chromium-profile"
        return [chromium, *CHROMIUM_FLAGS, f"--user-data-dir={profile}",
                "--window-position=0,0", f"--window-size={WINDOW_SIZE[0]},{WINDOW_SIZE[1]}",
                f"--app={server.url(WORKSPACE_PATH)}"]
    return command


def shell_policy(floor: Path) -> str:
    """The hardware-acceleration policy the shell chooses on this machine's display."""
    with Session() as session:
        session.env.pop(COMPOSITING_VAR, None)
        proc = session.start([floor, "--print-policy"])
        session.wait_exit(proc, timeout=EXIT_TIMEOUT)
        return session.stdout(proc).strip()


# -- report ------------------------------------------------------------------------------------

def medians(results: list[dict[str, dict[str, float]]]) -> dict[str, dict[str, float]]:
    return {start: {metric: statistics.median(r[start][metric] for r in results)
                    for metric in METRICS}
            for start in ("cold", "warm")}


def print_table(title: str, rows: dict[str, dict[str, dict[str, float]]], unit: bool) -> None:
    print(f"\n{title}")
    header = f"{'contender':<28}{'start':<6}" + "".join(f"{m:>12}" for m in METRICS)
    print(header)
    for name, by_start in rows.items():
        for start, values in by_start.items():
            cells = "".join(
                f"{values[m]:>9.0f} {UNITS[m]:<2}" if unit else f"{values[m]:>11.2f}×"
                for m in METRICS)
            print(f"{name:<28}{start:<6}{cells}")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=DEFAULT_RUNS)
    parser.add_argument("--no-chromium", action="store_true", help="leave Chromium out")
    args = parser.parse_args()

    floor = Path(os.environ["KORVANA_ENGINE_FLOOR"])
    policy = shell_policy(floor)
    print(f"hardware-acceleration policy chosen here: {policy}", flush=True)
    contenders = [
        Contender("this program", shell_command(Path(os.environ["KORVANA_PROGRAM"]))),
        Contender(f"engine floor ({policy})", floor_command(floor, policy)),
    ]
    chromium = shutil.which("chromium")
    if chromium and not args.no_chromium:
        contenders.append(Contender("chromium --app", chromium_command(chromium)))

    results: dict[str, list[dict[str, dict[str, float]]]] = {c.name: [] for c in contenders}
    for run in range(args.runs):
        shift = run % len(contenders)
        for contender in contenders[shift:] + contenders[:shift]:
            outcome = cold_and_warm(contender)
            results[contender.name].append(outcome)
            summary = "  ".join(
                f"{start}: " + ", ".join(f"{outcome[start][m]:.0f} {UNITS[m]}" for m in METRICS)
                for start in ("cold", "warm"))
            print(f"run {run + 1} {contender.name}: {summary}", flush=True)

    table = {name: medians(runs) for name, runs in results.items()}
    print_table(f"medians of {args.runs} runs (request, on screen, anon PSS, CPU)", table, True)
    shell, floor_row = table[contenders[0].name], table[contenders[1].name]
    ratios = {
        f"{contenders[0].name} / floor": {
            start: {m: shell[start][m] / floor_row[start][m] for m in METRICS}
            for start in ("cold", "warm")},
    }
    print_table("ratios, this program / engine floor", ratios, False)


if __name__ == "__main__":
    main()
