"""Time a second start takes: from spawning it to its exit with 0, and to the first copy's
callback, seen as the first copy's hidden window "main" being mapped again.

Usage: second_start_time.py [--runs N]   (PYTHONPATH must hold tests/support; KORVANA_PROGRAM the
program). Each run starts a first copy with "--minimized" beside a fake tray host (so that it
hides), then a second start without arguments, then quits the first copy from its tray menu. Prints each run and the medians in milliseconds. Not a test: nothing here passes or
fails.
"""

from __future__ import annotations

import argparse
import statistics
import time
from pathlib import Path

from fake_tray_host import FakeTrayHost
from korvana_e2e import Session, program_path, wait_until

PRODUCT_NAME = "Korvana Workspace"
IDENTIFIER = "com.korvana.workspace"
DEFAULT_RUNS = 20
TIMEOUT_SECONDS = 60.0
EXIT_TIMEOUT = 30.0


def one_run(session: Session, tray: FakeTrayHost) -> tuple[float, float]:
    registered = len(tray.registrations())
    first = session.start([program_path(), "--minimized"])
    wid = session.wait_window(title=PRODUCT_NAME, pid=first.pid, visible=False,
                              timeout=TIMEOUT_SECONDS)
    socket = Path(session.env["XDG_RUNTIME_DIR"]) / f"{IDENTIFIER}-sic"
    while not socket.is_socket():
        time.sleep(0.001)

    started = time.monotonic()
    second = session.start([program_path()])
    exited = mapped = None
    deadline = started + TIMEOUT_SECONDS
    while exited is None or mapped is None:
        now = time.monotonic()
        if now > deadline:
            raise TimeoutError(f"no hand-over:\n{session.describe_programs()}")
        if exited is None and second.poll() is not None:
            if second.returncode != 0:
                raise RuntimeError(f"the second start ended with {second.returncode}")
            exited = now
        if mapped is None and session.is_mapped(wid):
            mapped = time.monotonic()
    wait_until(lambda: len(tray.registrations()) > registered, TIMEOUT_SECONDS,
               lambda: "the first copy's tray icon never registered")
    tray.click_menu_item("Quit")
    session.wait_exit(first, timeout=EXIT_TIMEOUT)
    return (exited - started) * 1000.0, (mapped - started) * 1000.0


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=DEFAULT_RUNS)
    args = parser.parse_args()
    to_exit, to_callback = [], []
    with Session() as session:
        tray = FakeTrayHost(session)
        tray.start()
        for index in range(args.runs):
            exit_ms, callback_ms = one_run(session, tray)
            to_exit.append(exit_ms)
            to_callback.append(callback_ms)
            print(f"run {index + 1}: exit 0 after {exit_ms:.0f} ms, "
                  f"main mapped after {callback_ms:.0f} ms", flush=True)
    print(f"median of {len(to_exit)} runs: spawn to exit 0 {statistics.median(to_exit):.0f} ms, "
          f"spawn to the first copy's callback {statistics.median(to_callback):.0f} ms")


if __name__ == "__main__":
    main()
