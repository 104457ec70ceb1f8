"""Latency from a workspace page's `new Notification` to the notification server's Notify call,
beside the same path for a bare `notify-send`, measured in the same run.

Usage: notification_latency.py [--count N]
(PYTHONPATH must hold tests/support; KORVANA_PROGRAM the program.) Under its own Xvfb and private
bus, with the fake notification server of the tests. The page sends one notification at a time
(the next once the previous is shown) with its creation time in the body; notify-send is started
once the previous one has ended, timed from just before its start. Prints the median and the 95th
percentile in milliseconds. Not a test: nothing here passes or fails.
"""

from __future__ import annotations

import argparse
import shutil
import statistics
import subprocess
import time

from fake_notifications import FakeNotificationServer
from korvana_e2e import FakeWorkspaceServer, Session, program_path

IDENTIFIER = "com.korvana.workspace"
DEFAULT_COUNT = 200
WAIT_SECONDS = 300.0
MS_PER_SECOND = 1000.0
PERCENTILE = 95

# performance.timeOrigin + performance.now() is the wall clock in milliseconds, as time.time() is
# the server's.
PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Workspace</title></head><body>
<script>
var count = {count};
var made = 0;
function next() {{
  if (made === count) return;
  made += 1;
  var n = new Notification("page " + made, {{body: String(performance.timeOrigin + performance.now())}});
  n.onshow = next;
  n.onerror = next;
}}
next();
</script></body></html>"""


def settings_text(origin: str) -> str:
    return ('{\n  "closeToTray": true,\n  "workspace": {\n    "origin": "' + origin + '",\n'
            '    "authHost": null,\n    "officeHost": null\n  }\n}')


def page_latencies(session: Session, daemon: FakeNotificationServer, count: int) -> list[float]:
    with FakeWorkspaceServer() as server:
        server.add_route("/", headers={"Content-Type": "text/html; charset=utf-8"},
                         body=PAGE.format(count=count))
        folder = session.config_dir(IDENTIFIER)
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "settings.json").write_text(settings_text(server.origin))
        proc = session.start([program_path()])
        received = daemon.wait_notifications(count, timeout=WAIT_SECONDS)
        proc.terminate()
        session.wait_exit(proc)
    return [n["time"] * MS_PER_SECOND - float(n["body"]) for n in received
            if n["summary"].startswith("page ")]


def notify_send_latencies(session: Session, daemon: FakeNotificationServer,
                          count: int) -> list[float]:
    program = shutil.which("notify-send")
    if program is None:
        raise SystemExit("notify-send is missing (Debian package libnotify-bin)")
    started: dict[str, float] = {}
    for index in range(1, count + 1):
        summary = f"bare {index}"
        started[summary] = time.time()
        subprocess.run([program, "--app-name", IDENTIFIER, summary, "body"], env=session.env,
                       check=True)
    # notify-send ends once the server has answered, and the server records a call before it
    # answers: every call is in by now.
    received = daemon.notifications()
    return [n["time"] * MS_PER_SECOND - started[n["summary"]] * MS_PER_SECOND for n in received
            if n["summary"] in started]


def describe(name: str, latencies: list[float]) -> str:
    percentile = statistics.quantiles(latencies, n=100, method="inclusive")[PERCENTILE - 1]
    return (f"{name}: {len(latencies)} notifications, median {statistics.median(latencies):.2f} ms, "
            f"95th percentile {percentile:.2f} ms")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=DEFAULT_COUNT)
    args = parser.parse_args()
    with Session() as session:
        daemon = FakeNotificationServer(session).start()
        page = page_latencies(session, daemon, args.count)
        bare = notify_send_latencies(session, daemon, args.count)
    print(describe("page new Notification -> Notify", page))
    print(describe("bare notify-send -> Notify", bare))


if __name__ == "__main__":
    main()
