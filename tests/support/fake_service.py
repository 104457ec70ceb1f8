"""What the fake desktop services of the end-to-end tests share: each runs as a program of a
korvana_e2e Session, serves on the session's private bus and writes one JSON line to stdout per
event, the first being {"event": "ready"} once its bus name is owned."""

from __future__ import annotations

import json
from typing import Any

START_TIMEOUT = 30.0


def emit(record: dict[str, Any]) -> None:
    """Reports an event of the service (from the service's own process)."""
    print(json.dumps(record, default=str), flush=True)


class FakeServiceProgram:
    """A fake service started as a program of `session`, read through its event lines."""

    def __init__(self, session: Any, argv: list[str], what: str) -> None:
        self._session = session
        self._argv = argv
        self._what = what
        self._proc = None
        self._bus = None

    def start(self) -> "FakeServiceProgram":
        """Starts the program and waits until it owns its bus name."""
        from korvana_e2e import wait_until

        self._proc = self._session.start(self._argv)
        wait_until(lambda: any(r["event"] == "ready" for r in self.records())
                   or self._proc.poll() is not None, START_TIMEOUT, f"{self._what} did not start")
        if self._proc.poll() is not None:
            raise AssertionError(f"{self._what} ended:\n" + self._session.stderr(self._proc))
        return self

    def stop(self) -> None:
        """Ends the program, as a desktop service that quits or crashes; its bus names go."""
        self._proc.kill()
        self._session.wait_exit(self._proc)

    def records(self) -> list[dict[str, Any]]:
        text = self._session.stdout(self._proc)
        return [json.loads(line) for line in text.splitlines() if line.strip()]

    def connection(self):
        """A connection of the test's own to the session's bus."""
        import dbus

        if self._bus is None:
            self._bus = dbus.bus.BusConnection(self._session.bus_address)
        return self._bus
