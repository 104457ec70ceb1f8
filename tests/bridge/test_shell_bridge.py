"""Pages in the shell's own windows call commands through the page bridge and get what the access
tables say: the launcher page on the local asset origin in "main" and in a popup, a page of a local
workspace server with and without the workspace capability, and a frame of another origin inside
that page. The probe makes the same calls everywhere; the tables below hold the expected answers."""

from __future__ import annotations

import json
import os
import unittest
from pathlib import Path

from korvana_e2e import Session

EXIT_TIMEOUT = 150.0
PROBE = Path(os.environ["KORVANA_BRIDGE_PROBE"])

# The calls the probe makes, in order: get_launch {}, set_workspace {}, notify {id 1},
# notify {id -1}, plugin:autostart|enable, plugin:opener|open_url, no_such_command.
LAUNCH_RECORD = {"workspace": None, "start": None, "prefill": None}
MISSING_ORIGIN = ("invalid args `origin` for command `set_workspace`: "
                  "command set_workspace missing required key origin")
BAD_ID = "invalid args `id` for command `notify`: invalid value: integer `-1`, expected u32"


def refused(name: str) -> list:
    return [False, f"Command {name} not allowed by ACL"]


FACILITY_AND_UNKNOWN = [refused("plugin:autostart|enable"), refused("plugin:opener|open_url"),
                        refused("no_such_command")]
ALL_REFUSED = [refused("get_launch"), refused("set_workspace"), refused("notify"), refused("notify"),
               *FACILITY_AND_UNKNOWN]
LAUNCHER_IN_MAIN = [[True, LAUNCH_RECORD], [False, MISSING_ORIGIN], refused("notify"), refused("notify"),
                    *FACILITY_AND_UNKNOWN]
WORKSPACE_GRANTED = [refused("get_launch"), refused("set_workspace"), [True, None], [False, BAD_ID],
                     *FACILITY_AND_UNKNOWN]

# (name, grant the workspace capability, windows, {label: (page answers, frame answers)})
CASES = [
    ("launcher in main and a popup, workspace page in a popup, capability granted", True,
     ["main=launcher", "w1=launcher", "w2=workspace"],
     {"main": (LAUNCHER_IN_MAIN, None), "w1": (ALL_REFUSED, None), "w2": (WORKSPACE_GRANTED, ALL_REFUSED)}),
    ("workspace page in main, capability granted", True,
     ["main=workspace"], {"main": (WORKSPACE_GRANTED, ALL_REFUSED)}),
    ("no valid workspace at start: no capability", False,
     ["main=workspace", "w1=launcher"], {"main": (ALL_REFUSED, ALL_REFUSED), "w1": (ALL_REFUSED, None)}),
]


class ShellBridgeTest(unittest.TestCase):
    def test_pages_get_what_the_tables_say(self) -> None:
        for name, grant, windows, expected in CASES:
            with self.subTest(name), Session() as session:
                proc = session.start([PROBE, "grant" if grant else "nogrant", *windows])
                status = session.wait_exit(proc, timeout=EXIT_TIMEOUT)
                lines = session.stdout(proc).splitlines()
                self.assertEqual(status, 0, f"{lines}\n{session.stderr(proc)}")
                results = {}
                for line in lines:
                    if line.startswith("results "):
                        _, label, payload = line.split(" ", 2)
                        results[label] = json.loads(payload)
                self.assertEqual(sorted(results), sorted(expected))
                for label, (page, frame) in expected.items():
                    seen = results[label]
                    self.assertTrue(seen["start"], f"{label}: the bridge exists before the page's scripts")
                    self.assertEqual(seen["page"], page, label)
                    self.assertEqual(seen["frame"], frame, f"{label} frame")


if __name__ == "__main__":
    unittest.main()
