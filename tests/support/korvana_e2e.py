"""End-to-end harness: drive the real program under a private X server and D-Bus session.

Add tests/support to sys.path (CTest sets PYTHONPATH) and ``import korvana_e2e``.

Session (context manager)
    Starts its own Xvfb (free display, chosen by the server), a private session bus with no
    activatable services, and a fresh temporary home; stops every process it started (and any
    process they left behind) and removes the temporary folders on exit, also when a test fails.

    session.env                 minimal environment for programs (DISPLAY, DBUS_SESSION_BUS_ADDRESS,
                                HOME, XDG_* folders, LANG=C.UTF-8, GDK_BACKEND=x11, NO_AT_BRIDGE=1,
                                WEBKIT_DISABLE_COMPOSITING_MODE=1, LIBGL_ALWAYS_SOFTWARE=1, ...)
    session.home, .display, .bus_address
    session.config_dir(identifier)  XDG_CONFIG_HOME/identifier
    session.data_dir(identifier), session.cache_dir(identifier)
    session.machine_config_dir  the only XDG_CONFIG_DIRS entry (a temp folder, never /etc)
    session.refuse_machine_config()  writes below machine_config_dir fail from then on, even as root
    session.start(argv, **popen_kwargs) -> Popen   own process group; stdout/stderr to files;
                                env defaults to session.env (change that dict before starting, or
                                pass env=dict(session.env, NAME=value)); cwd is inherited
    session.stdout(proc), session.stderr(proc)     what it wrote so far (gone after the session;
                                when the `with` block fails, each program's stderr is printed)
    session.wait_exit(proc, timeout) -> returncode
    session.wait_window(title=None, pid=None, timeout=30, visible=True) -> window id
        title: exact text, or a compiled re.Pattern (searched)
    session.window_title(wid), session.wait_title(wid, title, timeout)
    session.window_exists(wid), session.is_mapped(wid), session.wait_mapped(wid, mapped, timeout)
    session.list_windows(pid, visible=False) -> [window id]
    session.window_pid(wid), session.window_geometry(wid) -> Geometry(x, y, width, height)
    session.is_urgent(wid)      the urgency hint (a request for the user's attention)
    session.focused_window() -> wid | None, session.stacking_order() -> [wid], topmost first
        (no window manager: a program brings itself to the front by raising and focusing itself)
    session.processes(name=None) -> [pid]   live processes of this session, at any depth
    session.click(wid, x, y, button=1)   x, y relative to the window; real (XTEST) pointer events
    session.type_text(wid, text), session.key(wid, "Return")   focus the window, then XTEST keys
    session.close_window(wid)   delivers WM_DELETE_WINDOW, as a window manager's close button does
    session.move_window(wid, x, y), session.resize_window(wid, width, height)   as a person
                                dragging the window or its edge (no window manager: the X request)
    session.ask_maximized(wid, maximized)   asks the window manager (one the test started) to
                                maximize or restore the window, as a title-bar double click does
    session.start_window_manager()   starts openbox on the display and waits until it manages it
    session.wm_state(wid) -> "Normal" | "Iconic" | "Withdrawn" | None   the window's WM_STATE, as a
                                window manager sets it (None: no such property)
    session.screenshot(path, wid=None)
    session.describe_windows(), session.describe_programs()   text for your own failure messages

FakeWorkspaceServer (context manager)
    HTTP on 127.0.0.1, ephemeral port, served from a thread.
    .origin ("http://127.0.0.1:PORT"), .port
    .requests                    snapshot list of RecordedRequest(method, path, headers, body, time)
    .wait_request(path_prefix, timeout=30, since=0) -> RecordedRequest
    .set_workspace_info(status=, body=, content_type=, cors=, delay=, auth_host=, office_host=)
        GET /api/workspace-info; default 200 {"product":"korvana-workspace"} with CORS
    .page_title                  <title> of the HTML page served on "/" and unknown paths
    .page_fault                  None (the page is served), "reset" (the connection is reset
                                 without an answer) or "silent" (no answer until stop())
    .add_route(path, status, headers, body)   exact path (query ignored) -> fixed answer
    .stop()   closes the listening socket and open connections (connections are then refused)
    .start()  listens again on the same port

program_path()   the program under test: $KORVANA_PROGRAM, else build/korvana-workspace
own_display(answering) (context manager) -> DISPLAY value   a display of the test alone with no
                 X server: its TCP port on 127.0.0.1 held by the test; connections are refused,
                 or (answering=True) taken and never answered

Start programs from the test's own (main) thread: each child is tied to the thread that started it
and is killed if that thread dies.
"""

from __future__ import annotations

import contextlib
import dataclasses
import html
import http.server
import json
import os
import pwd
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
from collections.abc import Callable, Iterable
from pathlib import Path
from typing import Any, NamedTuple

__all__ = [
    "FakeWorkspaceServer",
    "Geometry",
    "HarnessError",
    "RecordedRequest",
    "Session",
    "own_display",
    "program_path",
    "wait_until",
]

DEFAULT_TIMEOUT = 30.0
POLL_INTERVAL = 0.1
SERVER_START_TIMEOUT = 30.0
STOP_GRACE = 5.0
TOOL_TIMEOUT = 30.0
SCREEN_GEOMETRY = "1280x800x24"
PRIVATE_DIR_MODE = 0o700
STDERR_TAIL_CHARS = 2000
SESSION_MARKER_VAR = "KORVANA_E2E_SESSION"
PASSED_THROUGH_VARS = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "G_DEBUG", "G_MESSAGES_DEBUG")
PROGRAM_NAME = "korvana-workspace"
X_POINTER_ROOT = 1  # focus values None (0) and PointerRoot (1) name no window
WM_START_ATTEMPTS = 5

SUPPORT_DIR = Path(__file__).resolve().parent
REPO_ROOT = SUPPORT_DIR.parent.parent
CLIENT_MESSAGE_TOOL = SUPPORT_DIR / "x11_delete_window.py"
MAXIMIZE_TOOL = SUPPORT_DIR / "x11_maximize_window.py"
# X servers listen on TCP port 6000 + the display number.
X_TCP_PORT_BASE = 6000
OWN_DISPLAY_NUMBERS = range(4100, 4200)


class HarnessError(AssertionError):
    """A wait ran out or a tool failed; reported by unittest as a test failure."""


def program_path() -> Path:
    configured = os.environ.get("KORVANA_PROGRAM")
    if configured:
        return Path(configured)
    return REPO_ROOT / "build" / PROGRAM_NAME


@contextlib.contextmanager
def own_display(answering: bool = False):
    """A display of this test alone, with no X server: its TCP port on 127.0.0.1 is held by a
    socket of ours, so no other test or server can take it. Not answering, connections are
    refused; answering, they are taken (the kernel completes them) and never said a word to."""
    for number in OWN_DISPLAY_NUMBERS:
        holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            holder.bind(("127.0.0.1", X_TCP_PORT_BASE + number))
        except OSError:
            holder.close()
            continue
        with holder:
            if answering:
                holder.listen()
            yield f"127.0.0.1:{number}"
        return
    raise HarnessError("no free display number for a display of our own")


def wait_until(predicate: Callable[[], Any], timeout: float, describe: Callable[[], str] | str) -> Any:
    """Poll predicate until it returns a truthy value; raise HarnessError with describe() on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            text = describe() if callable(describe) else describe
            raise HarnessError(f"timed out after {timeout:g} s: {text}")
        time.sleep(POLL_INTERVAL)


# --------------------------------------------------------------------------------------------
# Processes


def _read_line_from_fd(fd: int, timeout: float, what: str) -> str:
    """Read one newline-terminated line a child writes to a pipe once it is ready."""
    data = b""
    deadline = time.monotonic() + timeout
    while b"\n" not in data:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise HarnessError(f"{what} did not report readiness within {timeout:g} s")
        ready, _, _ = select.select([fd], [], [], remaining)
        if not ready:
            continue
        chunk = os.read(fd, 4096)
        if not chunk:
            raise HarnessError(f"{what} exited before reporting readiness")
        data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


def _process_alive(pid: int) -> bool:
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return False
    return state not in ("Z", "X")


def _pids_with_marker(marker: bytes) -> list[int]:
    own = os.getpid()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) == own:
            continue
        try:
            environ = (entry / "environ").read_bytes()
        except OSError:
            continue
        if marker in environ.split(b"\0"):
            found.append(int(entry.name))
    return found


def _signal_quietly(pid: int, sig: int, group: bool = False) -> None:
    try:
        if group:
            os.killpg(pid, sig)
        else:
            os.kill(pid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def _wait_gone(alive: Callable[[], bool]) -> None:
    deadline = time.monotonic() + STOP_GRACE
    while alive() and time.monotonic() < deadline:
        time.sleep(POLL_INTERVAL)


def _terminate_pids(pids: Iterable[int]) -> None:
    """SIGTERM, a grace period, then SIGKILL for processes that are not our children."""
    pids = list(pids)
    for pid in pids:
        _signal_quietly(pid, signal.SIGTERM)
    _wait_gone(lambda: any(_process_alive(p) for p in pids))
    for pid in pids:
        if _process_alive(pid):
            _signal_quietly(pid, signal.SIGKILL)


def _stop_popens(procs: list[subprocess.Popen]) -> None:
    """SIGTERM each child's whole process group, a grace period, then SIGKILL the groups; reap."""
    for proc in procs:
        if proc.poll() is None:
            _signal_quietly(proc.pid, signal.SIGTERM, group=True)
    _wait_gone(lambda: any(proc.poll() is None for proc in procs))
    for proc in procs:
        # Also after the leader has gone: members of its group may remain.
        _signal_quietly(proc.pid, signal.SIGKILL, group=True)
        proc.wait()


def _executable_name(pid: int) -> str | None:
    try:
        return Path(os.readlink(f"/proc/{pid}/exe")).name
    except OSError:
        return None


def _tied_to_this_thread(argv: list[str]) -> list[str]:
    # The kernel kills the child if the test process dies without cleaning up (e.g. killed by CTest).
    return ["setpriv", "--pdeathsig", "KILL", "--", *argv]


@dataclasses.dataclass
class _Started:
    proc: subprocess.Popen
    argv: list[str]
    stdout_path: Path
    stderr_path: Path


# --------------------------------------------------------------------------------------------
# Session

_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir={socket_dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Geometry(NamedTuple):
    x: int
    y: int
    width: int
    height: int


def _posix_ere_escape(text: str) -> str:
    return re.sub(r"([.\[\]()*+?{}|^$\\])", r"\\\1", text)


class Session:
    """A private X display, session bus and home for one test; see the module docstring."""

    def __init__(self) -> None:
        self._root: Path | None = None
        self._marker = ""
        self._xvfb: subprocess.Popen | None = None
        self._bus: subprocess.Popen | None = None
        self._started: list[_Started] = []
        self.env: dict[str, str] = {}
        self.display = ""
        self.bus_address = ""
        self.home = Path()
        self.machine_config_dir = Path()

    # -- lifetime --------------------------------------------------------------------------

    def __enter__(self) -> "Session":
        try:
            self._set_up()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, exc_type: type | None, *_: object) -> None:
        if exc_type is not None:
            self._report_programs()
        self.close()

    def _report_programs(self) -> None:
        # The logs go with the temp folder: show them while a failure is being reported.
        for started in self._started:
            state = "running" if started.proc.poll() is None else f"ended with {started.proc.returncode}"
            print(f"--- {' '.join(started.argv)} (pid {started.proc.pid}) {state}; stderr:\n"
                  f"{self._stderr_tail(started.proc)}", file=sys.stderr)

    def _set_up(self) -> None:
        self._root = Path(tempfile.mkdtemp(prefix="korvana-e2e-"))
        self._marker = f"{SESSION_MARKER_VAR}={self._root.name}"
        self.home = self._root / "home"
        runtime_dir = self._root / "runtime"
        self.machine_config_dir = self._root / "xdg-config-dirs"
        for folder in (self.home / ".config", self.home / ".local" / "share", self.home / ".cache",
                       self.machine_config_dir, self._root / "logs", self._root / "bus"):
            folder.mkdir(parents=True)
        runtime_dir.mkdir(mode=PRIVATE_DIR_MODE)
        runtime_dir.chmod(PRIVATE_DIR_MODE)
        base_env = self._base_env(runtime_dir)
        self.display = self._start_xvfb(base_env)
        self.bus_address = self._start_bus(base_env)
        self.env = dict(base_env, DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.bus_address)

    def _base_env(self, runtime_dir: Path) -> dict[str, str]:
        user = pwd.getpwuid(os.getuid()).pw_name
        env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "LANG": "C.UTF-8",
            "USER": user,
            "LOGNAME": user,
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local" / "share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_RUNTIME_DIR": str(runtime_dir),
            "XDG_CONFIG_DIRS": str(self.machine_config_dir),
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
            "GSETTINGS_BACKEND": "memory",
            "GIO_USE_VFS": "local",
            "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
            "LIBGL_ALWAYS_SOFTWARE": "1",
            SESSION_MARKER_VAR: self._root.name if self._root else "",
        }
        for name in PASSED_THROUGH_VARS:
            if name in os.environ:
                env[name] = os.environ[name]
        return env

    def _start_xvfb(self, env: dict[str, str]) -> str:
        read_fd, write_fd = os.pipe()
        try:
            self._xvfb = self._spawn_server(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", SCREEN_GEOMETRY,
                 "-nolisten", "tcp"], env, write_fd, "xvfb")
            os.close(write_fd)
            write_fd = -1
            number = self._await_ready(read_fd, "xvfb")
        finally:
            if write_fd >= 0:
                os.close(write_fd)
            os.close(read_fd)
        if not number.isdigit():
            raise HarnessError(f"Xvfb reported an unexpected display: {number!r}")
        return f":{number}"

    def _start_bus(self, env: dict[str, str]) -> str:
        assert self._root is not None
        config = self._root / "bus" / "session.conf"
        config.write_text(_BUS_CONFIG.format(socket_dir=html.escape(str(self._root / "bus"))))
        read_fd, write_fd = os.pipe()
        try:
            self._bus = self._spawn_server(
                ["dbus-daemon", f"--config-file={config}", "--nofork",
                 f"--print-address={write_fd}"], env, write_fd, "bus")
            os.close(write_fd)
            write_fd = -1
            return self._await_ready(read_fd, "bus")
        finally:
            if write_fd >= 0:
                os.close(write_fd)
            os.close(read_fd)

    def _spawn_server(self, argv: list[str], env: dict[str, str], ready_fd: int,
                      name: str) -> subprocess.Popen:
        assert self._root is not None
        logs = self._root / "logs"
        with open(logs / f"{name}.stdout", "wb") as out, open(logs / f"{name}.stderr", "wb") as err:
            return subprocess.Popen(_tied_to_this_thread(argv), env=env, pass_fds=(ready_fd,),
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                    start_new_session=True)

    def _await_ready(self, read_fd: int, name: str) -> str:
        assert self._root is not None
        try:
            return _read_line_from_fd(read_fd, SERVER_START_TIMEOUT, name)
        except HarnessError as error:
            log = (self._root / "logs" / f"{name}.stderr").read_text(errors="replace")
            raise HarnessError(f"{error}; its stderr:\n{log[-STDERR_TAIL_CHARS:]}") from None

    def close(self) -> None:
        """Stop everything this session started, then remove its folders. Safe to call twice."""
        _stop_popens([started.proc for started in self._started])
        self._started.clear()
        # Programs may leave processes outside their group (a restarted copy, a daemon).
        _terminate_pids(self.processes())
        _stop_popens([server for server in (self._bus, self._xvfb) if server is not None])
        self._bus = self._xvfb = None
        if self._marker:
            _terminate_pids(_pids_with_marker(self._marker.encode()))
        if self._root is not None:
            shutil.rmtree(self._root, ignore_errors=True)
            self._root = None

    def processes(self, name: str | None = None) -> list[int]:
        """Live processes started in this session at any depth (a program restarted by itself too),
        not the X server or the bus; with name, only those whose executable has that file name."""
        if not self._marker:
            return []
        servers = {server.pid for server in (self._bus, self._xvfb) if server is not None}
        pids = [pid for pid in _pids_with_marker(self._marker.encode())
                if pid not in servers and _process_alive(pid)]
        return pids if name is None else [pid for pid in pids if _executable_name(pid) == name]

    # -- folders ---------------------------------------------------------------------------

    def config_dir(self, identifier: str) -> Path:
        return Path(self.env["XDG_CONFIG_HOME"]) / identifier

    def data_dir(self, identifier: str) -> Path:
        return Path(self.env["XDG_DATA_HOME"]) / identifier

    def cache_dir(self, identifier: str) -> Path:
        return Path(self.env["XDG_CACHE_HOME"]) / identifier

    def refuse_machine_config(self) -> None:
        """Make writes under the machine-scope config dir fail, also for root (who ignores modes):
        the folder becomes a regular file, so creating anything below it fails with ENOTDIR."""
        shutil.rmtree(self.machine_config_dir)
        self.machine_config_dir.write_bytes(b"")

    # -- programs --------------------------------------------------------------------------

    def start(self, argv: list[str | os.PathLike], **popen_kwargs: Any) -> subprocess.Popen:
        """Start argv with the session's env (unless env= is given), output captured to files."""
        if self._root is None:
            raise HarnessError("Session.start called outside the session's `with` block")
        for captured in ("stdout", "stderr"):
            if captured in popen_kwargs:
                raise ValueError(f"{captured} is always captured; read it with session.{captured}()")
        argv = [os.fspath(a) for a in argv]
        env = popen_kwargs.setdefault("env", self.env)
        if shutil.which(argv[0], path=env.get("PATH")) is None:
            raise FileNotFoundError(f"cannot start {argv[0]!r}: no such executable")
        popen_kwargs.setdefault("stdin", subprocess.DEVNULL)
        base = f"{len(self._started):02d}-{Path(argv[0]).name}"
        stdout_path = self._root / "logs" / f"{base}.stdout"
        stderr_path = self._root / "logs" / f"{base}.stderr"
        with open(stdout_path, "wb") as out, open(stderr_path, "wb") as err:
            proc = subprocess.Popen(_tied_to_this_thread(argv), stdout=out, stderr=err,
                                    start_new_session=True, **popen_kwargs)
        self._started.append(_Started(proc, argv, stdout_path, stderr_path))
        return proc

    def _record(self, proc: subprocess.Popen) -> _Started:
        for started in self._started:
            if started.proc is proc:
                return started
        raise HarnessError(f"process {proc.pid} was not started by this session")

    def stdout(self, proc: subprocess.Popen) -> str:
        return self._record(proc).stdout_path.read_text(errors="replace")

    def stderr(self, proc: subprocess.Popen) -> str:
        return self._record(proc).stderr_path.read_text(errors="replace")

    def wait_exit(self, proc: subprocess.Popen, timeout: float = DEFAULT_TIMEOUT) -> int:
        try:
            return proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(
                f"process {proc.pid} ({' '.join(self._record(proc).argv)}) still running after "
                f"{timeout:g} s; stderr so far:\n{self._stderr_tail(proc)}") from None

    def _stderr_tail(self, proc: subprocess.Popen) -> str:
        return self.stderr(proc)[-STDERR_TAIL_CHARS:]

    def describe_programs(self) -> str:
        """Programs this session started that have ended, with their status and stderr's end."""
        ended = [started for started in self._started if started.proc.poll() is not None]
        return "\n".join(
            f"{' '.join(started.argv)} (pid {started.proc.pid}) ended with {started.proc.returncode}; "
            f"stderr:\n{self._stderr_tail(started.proc)}" for started in ended) or "(none)"

    # -- X tools ---------------------------------------------------------------------------

    def _run_tool(self, argv: list[str], check: bool = True) -> subprocess.CompletedProcess:
        try:
            result = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                    timeout=TOOL_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"{' '.join(argv)} did not finish within {TOOL_TIMEOUT:g} s") from None
        if check and result.returncode != 0:
            raise HarnessError(f"{' '.join(argv)} failed ({result.returncode}): "
                               f"{result.stderr.decode(errors='replace').strip()}")
        return result

    def _xdotool(self, *args: str, check: bool = True) -> subprocess.CompletedProcess:
        return self._run_tool(["xdotool", *args], check=check)

    def _search(self, args: list[str]) -> list[int]:
        # xdotool search exits 1 when nothing matched; that is not a failure here.
        result = self._xdotool("search", *args, check=False)
        return [int(line) for line in result.stdout.decode().split()]

    def describe_windows(self) -> str:
        """Every top-level window with its title, for error messages."""
        result = self._run_tool(["xwininfo", "-root", "-children"], check=False)
        lines = [line.strip() for line in result.stdout.decode(errors="replace").splitlines()
                 if line.strip().startswith("0x")]
        return "\n".join(lines) if lines else "(no top-level windows)"

    def list_windows(self, pid: int, visible: bool = False) -> list[int]:
        """Windows of pid; with visible=False this includes GTK's unmapped helper windows."""
        args = ["--onlyvisible"] if visible else []
        return self._search([*args, "--pid", str(pid)])

    def window_exists(self, wid: int) -> bool:
        return self._run_tool(["xwininfo", "-id", str(wid)], check=False).returncode == 0

    def window_pid(self, wid: int) -> int:
        """The process that owns the window (its _NET_WM_PID)."""
        return int(self._xdotool("getwindowpid", str(wid)).stdout.decode().strip())

    def window_title(self, wid: int) -> str:
        result = self._xdotool("getwindowname", str(wid))
        text = result.stdout.decode(errors="replace")
        return text[:-1] if text.endswith("\n") else text

    def _matching_windows(self, title: str | re.Pattern | None, pid: int | None,
                          visible: bool) -> list[int]:
        args = ["--onlyvisible"] if visible else []
        if pid is not None:
            args += ["--pid", str(pid)]
        if title is None:
            return self._search(args)
        if pid is not None:
            args.insert(0, "--all")
        # xdotool's --name is a case-blind POSIX pattern: narrow with it, then decide here.
        narrowing = "" if isinstance(title, re.Pattern) else _posix_ere_escape(title)
        found = self._search([*args, "--name", narrowing])
        return [wid for wid in found if self._title_matches(self._title_or_none(wid), title)]

    def _title_or_none(self, wid: int) -> str | None:
        result = self._xdotool("getwindowname", str(wid), check=False)
        if result.returncode != 0:
            return None
        text = result.stdout.decode(errors="replace")
        return text[:-1] if text.endswith("\n") else text

    @staticmethod
    def _title_matches(actual: str | None, wanted: str | re.Pattern) -> bool:
        if actual is None:
            return False
        if isinstance(wanted, re.Pattern):
            return wanted.search(actual) is not None
        return actual == wanted

    def wait_window(self, title: str | re.Pattern | None = None, pid: int | None = None,
                    timeout: float = DEFAULT_TIMEOUT, visible: bool = True) -> int:
        """Wait for a window with this exact title (or matching pattern) and/or of this process."""
        if title is None and pid is None:
            raise ValueError("wait_window needs a title, a pid or both")
        found = wait_until(
            lambda: self._matching_windows(title, pid, visible), timeout,
            lambda: (f"no {'visible ' if visible else ''}window with title={title!r} pid={pid}; "
                     f"windows seen:\n{self.describe_windows()}\n"
                     f"programs ended:\n{self.describe_programs()}"))
        return found[0]

    def wait_title(self, wid: int, title: str | re.Pattern,
                   timeout: float = DEFAULT_TIMEOUT) -> str:
        seen: list[str | None] = [None]

        def matches() -> bool:
            seen[0] = self._title_or_none(wid)
            return self._title_matches(seen[0], title)

        wait_until(matches, timeout,
                   lambda: (f"window {wid} title is {seen[0]!r}, wanted {title!r}; "
                            f"programs ended:\n{self.describe_programs()}"))
        return seen[0] or ""

    def _map_state_or_none(self, wid: int) -> str | None:
        result = self._run_tool(["xwininfo", "-id", str(wid)], check=False)
        match = re.search(r"Map State:\s*(\w+)", result.stdout.decode(errors="replace"))
        return match.group(1) if result.returncode == 0 and match else None

    def map_state(self, wid: int) -> str:
        """xwininfo's Map State: IsViewable, IsUnMapped or IsUnviewable."""
        state = self._map_state_or_none(wid)
        if state is None:
            raise HarnessError(f"window {wid} does not exist")
        return state

    def is_mapped(self, wid: int) -> bool:
        """True when shown; raises HarnessError when the window no longer exists."""
        return self.map_state(wid) != "IsUnMapped"

    def wait_mapped(self, wid: int, mapped: bool = True, timeout: float = DEFAULT_TIMEOUT) -> None:
        wait_until(lambda: self.is_mapped(wid) == mapped, timeout,
                   lambda: f"window {wid} is still {'un' if mapped else ''}mapped")

    def _parent(self, wid: int) -> int | None:
        result = self._run_tool(["xwininfo", "-tree", "-id", str(wid)], check=False)
        match = re.search(r"Parent window id: (0x[0-9a-f]+)", result.stdout.decode(errors="replace"))
        return int(match.group(1), 16) if match else None

    def _root_window(self) -> int:
        result = self._run_tool(["xwininfo", "-root"])
        match = re.search(r"Window id: (0x[0-9a-f]+)", result.stdout.decode(errors="replace"))
        if match is None:
            raise HarnessError("xwininfo printed no root window id")
        return int(match.group(1), 16)

    def window_geometry(self, wid: int) -> Geometry:
        """Position on the screen and size of the window, in pixels."""
        result = self._run_tool(["xwininfo", "-id", str(wid)])
        text = result.stdout.decode(errors="replace")
        fields = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("width", "Width"), ("height", "Height")):
            match = re.search(rf"^\s*{label}:\s*(-?\d+)", text, re.M)
            if match is None:
                raise HarnessError(f"xwininfo printed no {label} for window {wid}")
            fields[key] = int(match.group(1))
        return Geometry(**fields)

    def is_urgent(self, wid: int) -> bool:
        """Whether the window asks for attention (the urgency hint of its WM_HINTS)."""
        result = self._run_tool(["xprop", "-id", str(wid), "WM_HINTS"])
        return "urgency hint bit is set" in result.stdout.decode(errors="replace")

    def focused_window(self) -> int | None:
        """The top-level window holding the keyboard focus, or None (no window has it)."""
        result = self._xdotool("getwindowfocus", "-f", check=False)
        text = result.stdout.decode().strip()
        wid = int(text) if text.isdigit() else 0
        if wid <= X_POINTER_ROOT:
            return None
        root = self._root_window()
        # The focus may sit on a toolkit's child window: report its top-level.
        while (parent := self._parent(wid)) not in (None, root):
            wid = parent
        return wid

    def stacking_order(self) -> list[int]:
        """Mapped top-level windows, topmost first."""
        result = self._run_tool(["xwininfo", "-root", "-children"])
        ids = [int(m.group(1), 16) for m in
               re.finditer(r"^\s*(0x[0-9a-f]+)", result.stdout.decode(errors="replace"), re.M)]
        return [wid for wid in ids if self._map_state_or_none(wid) == "IsViewable"]

    # -- input -----------------------------------------------------------------------------

    def _focus(self, wid: int) -> None:
        # No window manager under Xvfb: raise and focus by hand, as a click on it would.
        self._xdotool("windowraise", str(wid))
        self._xdotool("windowfocus", str(wid))

    def click(self, wid: int, x: int, y: int, button: int = 1) -> None:
        self._focus(wid)
        self._xdotool("mousemove", "--window", str(wid), str(x), str(y))
        self._xdotool("click", str(button))

    def type_text(self, wid: int, text: str) -> None:
        self._focus(wid)
        self._xdotool("type", "--", text)

    def key(self, wid: int, *keys: str) -> None:
        """Press keys by X keysym name, e.g. "Return", "ctrl+w"."""
        self._focus(wid)
        self._xdotool("key", "--", *keys)

    def close_window(self, wid: int) -> None:
        """Ask the window to close with WM_DELETE_WINDOW, as a window manager's close button does."""
        self._run_tool([sys.executable, str(CLIENT_MESSAGE_TOOL), str(wid)])

    def move_window(self, wid: int, x: int, y: int) -> None:
        self._xdotool("windowmove", str(wid), str(x), str(y))

    def resize_window(self, wid: int, width: int, height: int) -> None:
        self._xdotool("windowsize", str(wid), str(width), str(height))

    def ask_maximized(self, wid: int, maximized: bool) -> None:
        self._run_tool([sys.executable, str(MAXIMIZE_TOOL), str(wid),
                        "add" if maximized else "remove"])

    def _xprop(self, *args: str) -> str:
        return self._run_tool(["xprop", *args], check=False).stdout.decode(errors="replace")

    def _wm_running(self) -> bool:
        return "window id" in self._xprop("-root", "_NET_SUPPORTING_WM_CHECK")

    def start_window_manager(self) -> None:
        """Starts openbox, which frames, places, maximizes and iconifies windows as a desktop's
        window manager does, and waits until it manages the display."""
        # An X server busy with a burst of new clients (a parallel test run) may refuse one
        # connection; the window manager then ends at once, and is started again.
        for _attempt in range(WM_START_ATTEMPTS):
            manager = self.start(["openbox", "--sm-disable"])
            wait_until(lambda: self._wm_running() or manager.poll() is not None, DEFAULT_TIMEOUT,
                       "the window manager neither started nor ended")
            if self._wm_running():
                return
        raise HarnessError(f"the window manager did not start: {self.stderr(manager)}")

    def wm_state(self, wid: int) -> str | None:
        """The window's WM_STATE as the window manager set it: Normal, Iconic or Withdrawn."""
        match = re.search(r"window state: (\w+)", self._xprop("-id", str(wid), "WM_STATE"))
        return match.group(1) if match else None

    def screenshot(self, path: str | os.PathLike, wid: int | None = None) -> Path:
        target = "root" if wid is None else str(wid)
        self._run_tool(["import", "-window", target, os.fspath(path)])
        return Path(path)


# --------------------------------------------------------------------------------------------
# Fake workspace server

WORKSPACE_INFO_PATH = "/api/workspace-info"
DEFAULT_PAGE_TITLE = "Workspace"
HANDLER_IDLE_TIMEOUT = 60.0
SERVER_POLL_INTERVAL = 0.05  # how soon stop() is noticed by the serving thread
PAGE_FAULTS = (None, "reset", "silent")
PAGE_TEMPLATE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{title}</title></head>
<body><h1>{title}</h1><p>Fake workspace page.</p></body></html>
"""


@dataclasses.dataclass(frozen=True)
class RecordedRequest:
    method: str
    path: str
    headers: dict[str, str]  # names in lower case
    body: bytes
    time: float  # time.monotonic() when the request arrived


@dataclasses.dataclass
class WorkspaceInfoConfig:
    status: int = 200
    body: bytes | str | None = None  # None: built from product, auth_host and office_host
    content_type: str = "application/json"
    cors: bool = True
    delay: float = 0.0  # seconds before answering; stop() cuts it short
    auth_host: str | None = None
    office_host: str | None = None

    def body_bytes(self) -> bytes:
        if self.body is not None:
            return self.body.encode() if isinstance(self.body, str) else self.body
        info: dict[str, str] = {"product": "korvana-workspace"}
        if self.auth_host is not None:
            info["authHost"] = self.auth_host
        if self.office_host is not None:
            info["officeHost"] = self.office_host
        return json.dumps(info).encode()


def _shutdown_quietly(connection: socket.socket) -> None:
    try:
        connection.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = HANDLER_IDLE_TIMEOUT
    # The head and the body go out in two writes. With Nagle's algorithm on, the body of an answer
    # on a kept-alive connection waits for the peer's delayed ACK of the head, about 40 ms, as web
    # servers avoid by setting TCP_NODELAY.
    disable_nagle_algorithm = True
    server: "_HttpServer"

    def log_message(self, format: str, *args: Any) -> None:  # noqa: A002 - base class signature
        pass

    def setup(self) -> None:
        super().setup()
        self.server.owner._track(self.connection)

    def finish(self) -> None:
        try:
            super().finish()
        finally:
            self.server.owner._untrack(self.connection)

    def _answer(self) -> None:
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            # Not read here: answer, then drop the connection rather than misread what follows.
            self.close_connection = True
            body = b""
        else:
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length > 0 else b""
        self.server.owner._on_request(self, body)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = do_HEAD = _answer


class _HttpServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address: tuple[str, int], owner: "FakeWorkspaceServer") -> None:
        self.owner = owner
        super().__init__(address, _Handler)

    def handle_error(self, request: Any, client_address: Any) -> None:
        # Peers dropping connections (and stop() dropping them) is normal here.
        if isinstance(sys.exc_info()[1], OSError):
            return
        super().handle_error(request, client_address)


class FakeWorkspaceServer:
    """A workspace server on 127.0.0.1 that tests configure and inspect; see the module docstring."""

    def __init__(self) -> None:
        self._lock = threading.Lock()
        self._changed = threading.Condition(self._lock)
        self._requests: list[RecordedRequest] = []
        self._routes: dict[str, tuple[int, dict[str, str], bytes]] = {}
        self._info = WorkspaceInfoConfig()
        self._page_title = DEFAULT_PAGE_TITLE
        self._page_fault: str | None = None
        self._connections: set[socket.socket] = set()
        self._stopping = threading.Event()
        self._httpd: _HttpServer | None = None
        self._thread: threading.Thread | None = None
        self.port = 0

    def __enter__(self) -> "FakeWorkspaceServer":
        self.start()
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.stop()

    @property
    def origin(self) -> str:
        return f"http://127.0.0.1:{self.port}"

    def url(self, path: str = "/") -> str:
        return self.origin + path

    # -- lifetime --------------------------------------------------------------------------

    def start(self) -> None:
        """Listen (again) on 127.0.0.1; after a stop() this is the same port as before."""
        if self._httpd is not None:
            return
        self._stopping.clear()
        self._httpd = _HttpServer(("127.0.0.1", self.port), self)
        self.port = self._httpd.server_address[1]
        self._thread = threading.Thread(target=self._httpd.serve_forever,
                                        kwargs={"poll_interval": SERVER_POLL_INTERVAL},
                                        name="fake-workspace", daemon=True)
        self._thread.start()

    def stop(self) -> None:
        """Stop listening and drop open connections, also those of requests still being delayed."""
        if self._httpd is None:
            return
        self._stopping.set()
        self._httpd.shutdown()
        self._httpd.server_close()
        with self._lock:
            connections = list(self._connections)
        for connection in connections:
            _shutdown_quietly(connection)
        if self._thread is not None:
            self._thread.join()
        self._httpd = None
        self._thread = None

    # -- configuration ---------------------------------------------------------------------

    def set_workspace_info(self, **changes: Any) -> None:
        """Change the answer to GET /api/workspace-info (fields of WorkspaceInfoConfig)."""
        with self._lock:
            self._info = dataclasses.replace(self._info, **changes)

    @property
    def page_title(self) -> str:
        with self._lock:
            return self._page_title

    @page_title.setter
    def page_title(self, title: str) -> None:
        with self._lock:
            self._page_title = title

    @property
    def page_fault(self) -> str | None:
        with self._lock:
            return self._page_fault

    @page_fault.setter
    def page_fault(self, fault: str | None) -> None:
        if fault not in PAGE_FAULTS:
            raise ValueError(f"unknown page fault {fault!r}")
        with self._lock:
            self._page_fault = fault

    def add_route(self, path: str, status: int = 200, headers: dict[str, str] | None = None,
                  body: bytes | str = b"") -> None:
        encoded = body.encode() if isinstance(body, str) else body
        with self._lock:
            self._routes[path] = (status, dict(headers or {}), encoded)

    # -- inspection ------------------------------------------------------------------------

    @property
    def requests(self) -> list[RecordedRequest]:
        with self._lock:
            return list(self._requests)

    def wait_request(self, path_prefix: str, timeout: float = DEFAULT_TIMEOUT,
                     since: int = 0) -> RecordedRequest:
        """First request at index >= since whose path starts with path_prefix."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for request in self._requests[since:]:
                    if request.path.startswith(path_prefix):
                        return request
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    seen = [f"{r.method} {r.path}" for r in self._requests]
                    raise HarnessError(f"timed out after {timeout:g} s waiting for a request to "
                                       f"{path_prefix!r}; requests seen: {seen}")
                self._changed.wait(remaining)

    # -- serving (handler threads) ---------------------------------------------------------

    def _track(self, connection: socket.socket) -> None:
        with self._lock:
            self._connections.add(connection)
            # Accepted just before stop() but set up after it took its list: drop it here.
            if self._stopping.is_set():
                _shutdown_quietly(connection)

    def _untrack(self, connection: socket.socket) -> None:
        with self._lock:
            self._connections.discard(connection)

    def _on_request(self, handler: _Handler, body: bytes) -> None:
        request = RecordedRequest(
            method=handler.command, path=handler.path,
            headers={name.lower(): value for name, value in handler.headers.items()},
            body=body, time=time.monotonic())
        with self._changed:
            self._requests.append(request)
            self._changed.notify_all()
            route = self._routes.get(handler.path.split("?", 1)[0])
            info = self._info
            title = self._page_title
            fault = self._page_fault
        if route is not None:
            self._send(handler, *route)
        elif handler.path.split("?", 1)[0] == WORKSPACE_INFO_PATH:
            self._send_workspace_info(handler, request, info)
        elif fault is not None:
            self._fail_page(handler, fault)
        else:
            page = PAGE_TEMPLATE.format(title=html.escape(title)).encode()
            self._send(handler, 200, {"Content-Type": "text/html; charset=utf-8"}, page)

    def _send_workspace_info(self, handler: _Handler, request: RecordedRequest,
                             info: WorkspaceInfoConfig) -> None:
        if info.delay > 0 and self._stopping.wait(info.delay):
            handler.close_connection = True
            return
        headers: dict[str, str] = {}
        if info.cors:
            headers["Access-Control-Allow-Origin"] = request.headers.get("origin", "*")
            headers["Vary"] = "Origin"
        if request.method == "OPTIONS":
            if info.cors:
                headers["Access-Control-Allow-Methods"] = "GET, OPTIONS"
                wanted = request.headers.get("access-control-request-headers")
                if wanted:
                    headers["Access-Control-Allow-Headers"] = wanted
            self._send(handler, 204, headers, b"")
            return
        headers["Content-Type"] = info.content_type
        self._send(handler, info.status, headers, info.body_bytes())

    def _fail_page(self, handler: _Handler, fault: str) -> None:
        handler.close_connection = True
        if fault == "silent":
            self._stopping.wait()
            return
        # A zero linger time makes the close a reset (RST) instead of an orderly end.
        handler.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                      struct.pack("ii", 1, 0))
        handler.connection.close()

    @staticmethod
    def _send(handler: _Handler, status: int, headers: dict[str, str], body: bytes) -> None:
        try:
            handler.send_response(status)
            for name, value in headers.items():
                handler.send_header(name, value)
            handler.send_header("Content-Length", str(len(body)))
            handler.end_headers()
            if handler.command != "HEAD":
                handler.wfile.write(body)
        except OSError:
            handler.close_connection = True
