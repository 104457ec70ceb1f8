"""Time from starting the program to its window being mapped, on a fresh home each run.

Usage: startup_time.py [--runs N]   (PYTHONPATH must hold tests/support; KORVANA_PROGRAM the program)
Prints each run and the median in milliseconds. Not a test: nothing here passes or fails.
"""

from __future__ import annotations

import argparse
import statistics
import time

from korvana_e2e import Session, program_path

PRODUCT_NAME = "Korvana Workspace"
IDENTIFIER = "com.korvana.workspace"
# Close-to-tray off, so that closing the window ends the run.
SETTINGS = '{\n  "closeToTray": false\n}'
DEFAULT_RUNS = 7
EXIT_TIMEOUT = 30.0
MAP_TIMEOUT_SECONDS = 60
POLL_SECONDS = 0.02


def one_run() -> float:
    with Session() as session:
        session.config_dir(IDENTIFIER).mkdir(parents=True)
        (session.config_dir(IDENTIFIER) / "settings.json").write_text(SETTINGS)
        started = time.monotonic()
        proc = session.start([program_path()])
        # Poll much faster than the harness does; one query costs a few milliseconds.
        deadline = started + MAP_TIMEOUT_SECONDS
        while not session.list_windows(proc.pid, visible=True):
            if proc.poll() is not None or time.monotonic() > deadline:
                raise TimeoutError(f"the window was not mapped (exit status {proc.poll()}):\n"
                                   f"{session.stderr(proc)}\n{session.describe_windows()}")
            time.sleep(POLL_SECONDS)
        elapsed = time.monotonic() - started
        wid = session.wait_window(title=PRODUCT_NAME, pid=proc.pid)
        session.close_window(wid)
        session.wait_exit(proc, timeout=EXIT_TIMEOUT)
        return elapsed * 1000.0


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=DEFAULT_RUNS)
    args = parser.parse_args()
    times = []
    for index in range(args.runs):
        times.append(one_run())
        print(f"run {index + 1}: {times[-1]:.0f} ms", flush=True)
    print(f"median of {len(times)} runs: {statistics.median(times):.0f} ms")


if __name__ == "__main__":
    main()
