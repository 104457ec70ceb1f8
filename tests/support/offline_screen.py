"""The launcher's offline screen as a person sees it in the 1280 x 820 window "main".

Add tests/support to sys.path (CTest sets PYTHONPATH) and ``import offline_screen``.

RETRY_BUTTON_CENTRE           where to click Retry, relative to the window
shown(session, wid, name)     whether the window shows the offline screen now: a screenshot,
                              kept as name + ".png" in $KORVANA_SCREENSHOT_DIR (else the temporary
                              folder), whose Retry button area is dark
"""

from __future__ import annotations

import os
import subprocess
import tempfile
from pathlib import Path

from korvana_e2e import Session

# A dark button on a light page, so the area is dark exactly while the offline screen shows.
RETRY_BUTTON_AREA = (515, 485, 60, 24)  # x, y, width, height
RETRY_BUTTON_CENTRE = (545, 497)
DARK_MEAN = 0.5  # mean grey level (0 black, 1 white) below which the area counts as dark


def mean_grey(image: Path, area: tuple[int, int, int, int]) -> float:
    x, y, width, height = area
    result = subprocess.run(
        ["convert", os.fspath(image), "-crop", f"{width}x{height}+{x}+{y}", "-colorspace", "Gray",
         "-format", "%[fx:mean]", "info:"],
        check=True, capture_output=True, text=True)
    return float(result.stdout)


def screenshot_path(name: str) -> Path:
    configured = os.environ.get("KORVANA_SCREENSHOT_DIR")
    return (Path(configured) if configured else Path(tempfile.gettempdir())) / f"{name}.png"


def shown(session: Session, wid: int, name: str) -> bool:
    shot = session.screenshot(screenshot_path(name), wid)
    return mean_grey(shot, RETRY_BUTTON_AREA) < DARK_MEAN
