"""The GL renderer probe on a real display: Xvfb offers GL only through Mesa's llvmpipe."""

from __future__ import annotations

import os
import unittest
from pathlib import Path

from korvana_e2e import Session

EXIT_TIMEOUT = 60.0
COMPOSITING_VAR = "WEBKIT_DISABLE_COMPOSITING_MODE"
PROBE = Path(os.environ["KORVANA_GL_RENDERER_PROBE"])


class GlRendererTest(unittest.TestCase):
    def run_probe(self, **overrides: str) -> list[str]:
        with Session() as session:
            # The harness turns compositing off for every program; here the probe decides.
            env = {k: v for k, v in session.env.items() if k != COMPOSITING_VAR}
            proc = session.start([PROBE], env={**env, **overrides})
            status = session.wait_exit(proc, timeout=EXIT_TIMEOUT)
            lines = session.stdout(proc).splitlines()
            self.assertEqual(status, 0, f"{lines}\n{session.stderr(proc)}")
            return lines

    def test_software_rasteriser_is_found_and_compositing_turned_off(self) -> None:
        lines = self.run_probe()
        self.assertTrue(any(line.startswith("renderer ") and "llvmpipe" in line for line in lines),
                        lines)
        self.assertIn("policy never", lines)

    def test_the_device_list_shows_only_the_software_device(self) -> None:
        devices = [line for line in self.run_probe() if line.startswith("device ")]
        self.assertTrue(devices)
        self.assertTrue(all("EGL_MESA_device_software" in line for line in devices), devices)

    def test_the_engines_variable_at_0_keeps_the_engines_default(self) -> None:
        self.assertIn("policy default", self.run_probe(**{COMPOSITING_VAR: "0"}))


if __name__ == "__main__":
    unittest.main()
