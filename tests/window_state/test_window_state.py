"""The window-state file end to end: "main" moved and resized as a person would, the program
quit by closing it, and the next start brings the window back where it was."""

from __future__ import annotations

import subprocess
import unittest
from pathlib import Path

from korvana_e2e import Geometry, Session, program_path, wait_until

PRODUCT_NAME = "Korvana Workspace"
IDENTIFIER = "com.korvana.workspace"
STATE_FILE = ".window-state.json"
# Closing "main" then ends the program, so its exit event writes the file.
SETTINGS_WITHOUT_TRAY = '{"closeToTray": false, "workspace": null}'
WINDOW_TIMEOUT = 60.0
GEOMETRY_TIMEOUT = 30.0
EXIT_TIMEOUT = 30.0
WM_TIMEOUT = 30.0
FRAME_BORDER = 1  # pixels of openbox's frame around a window that is not maximized
# The window's inner size as the program builds it, in logical pixels.
BUILT_WIDTH = 1280
BUILT_HEIGHT = 820


def state_text(width: int, height: int, x: int, y: int, prev_x: int, prev_y: int,
               maximized: bool = False) -> str:
    """The exact bytes of the file for a visible, decorated "main"."""
    return ('{\n'
            '  "main": {\n'
            f'    "width": {width},\n'
            f'    "height": {height},\n'
            f'    "x": {x},\n'
            f'    "y": {y},\n'
            f'    "prev_x": {prev_x},\n'
            f'    "prev_y": {prev_y},\n'
            f'    "maximized": {"true" if maximized else "false"},\n'
            '    "visible": true,\n'
            '    "decorated": true,\n'
            '    "fullscreen": false\n'
            '  }\n'
            '}')


def prepare(session: Session) -> Path:
    """Settings that let closing "main" end the program; the state file's path."""
    folder = session.config_dir(IDENTIFIER)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "settings.json").write_text(SETTINGS_WITHOUT_TRAY)
    return folder / STATE_FILE


def wait_geometry(session: Session, wid: int, wanted: Geometry) -> None:
    wait_until(lambda: session.window_geometry(wid) == wanted, GEOMETRY_TIMEOUT,
               lambda: f"window at {session.window_geometry(wid)}, wanted {wanted}")


def near(seen: Geometry, wanted: Geometry) -> bool:
    """The same size, and a place off by no more than the frame's border: a window manager that
    places a window shown maximized reckons its frame without the border it gets back later."""
    return ((seen.width, seen.height) == (wanted.width, wanted.height)
            and abs(seen.x - wanted.x) <= FRAME_BORDER and abs(seen.y - wanted.y) <= FRAME_BORDER)


class ProgramTestCase(unittest.TestCase):
    """Starts and quits the program; holds no tests of its own."""

    def quit(self, session: Session, program, wid: int) -> None:
        session.close_window(wid)
        self.assertEqual(session.wait_exit(program, timeout=EXIT_TIMEOUT), 0,
                         session.stderr(program))


class WindowStateTest(ProgramTestCase):
    def start_main(self, session: Session, **popen_kwargs):
        program = session.start([program_path()], **popen_kwargs)
        wid = session.wait_window(title=PRODUCT_NAME, pid=program.pid, timeout=WINDOW_TIMEOUT)
        return program, wid

    def test_moved_and_resized_main_comes_back_where_it_was(self) -> None:
        with Session() as session:
            state_file = prepare(session)

            first, wid = self.start_main(session)
            created = session.window_geometry(wid)
            session.move_window(wid, 200, 150)
            session.resize_window(wid, 900, 600)
            wait_geometry(session, wid, Geometry(200, 150, 900, 600))
            self.assertFalse(state_file.exists(), "written before the exit event")
            self.quit(session, first, wid)
            self.assertEqual(state_file.read_text(),
                             state_text(900, 600, 200, 150, created.x, created.y))

            second, wid = self.start_main(session)
            wait_geometry(session, wid, Geometry(200, 150, 900, 600))
            session.move_window(wid, 300, 250)
            wait_geometry(session, wid, Geometry(300, 250, 900, 600))
            self.quit(session, second, wid)
            self.assertEqual(state_file.read_text(), state_text(900, 600, 300, 250, 200, 150))

            third, wid = self.start_main(session)
            wait_geometry(session, wid, Geometry(300, 250, 900, 600))
            self.quit(session, third, wid)

    def test_sizes_are_kept_in_physical_pixels(self) -> None:
        scale = 2
        with Session() as session:
            state_file = prepare(session)
            program, wid = self.start_main(session, env=dict(session.env, GDK_SCALE=str(scale)))
            geometry = session.window_geometry(wid)
            self.assertEqual((geometry.width, geometry.height),
                             (BUILT_WIDTH * scale, BUILT_HEIGHT * scale))
            self.quit(session, program, wid)
            self.assertEqual(state_file.read_text(),
                             state_text(geometry.width, geometry.height, geometry.x, geometry.y,
                                        geometry.x, geometry.y))


class MaximizedWindowTest(ProgramTestCase):
    """Under a window manager, which frames, places and maximizes windows as on a desktop."""

    def xprop(self, session: Session, *args: str) -> str:
        return subprocess.run(["xprop", *args], env=session.env, capture_output=True, text=True,
                              check=False).stdout

    def frame_extents(self, session: Session, wid: int) -> list[int] | None:
        """left, right, top, bottom of the frame around the window, once it is framed."""
        text = self.xprop(session, "-id", str(wid), "_NET_FRAME_EXTENTS")
        if "=" not in text:
            return None
        return [int(part) for part in text.split("=", 1)[1].split(",")]

    def is_maximized(self, session: Session, wid: int) -> bool:
        text = self.xprop(session, "-id", str(wid), "_NET_WM_STATE")
        return "_NET_WM_STATE_MAXIMIZED_VERT" in text and "_NET_WM_STATE_MAXIMIZED_HORZ" in text

    def set_maximized(self, session: Session, wid: int, maximized: bool) -> None:
        session.ask_maximized(wid, maximized)
        wait_until(lambda: self.is_maximized(session, wid) == maximized, WM_TIMEOUT,
                   f"the window manager did not {'' if maximized else 'un-'}maximize the window")

    def start_framed_main(self, session: Session):
        program = session.start([program_path()])
        wid = session.wait_window(title=PRODUCT_NAME, pid=program.pid, timeout=WINDOW_TIMEOUT)
        wait_until(lambda: self.frame_extents(session, wid), WM_TIMEOUT, "the window is not framed")
        return program, wid

    def client_geometry(self, session: Session, wid: int, frame_x: int, frame_y: int,
                        width: int, height: int) -> Geometry:
        """Where the window's own area lies when its frame's corner is at frame_x, frame_y."""
        left, _right, top, _bottom = self.frame_extents(session, wid)
        return Geometry(frame_x + left, frame_y + top, width, height)

    def wait_client_geometry(self, session: Session, wid: int, frame_x: int, frame_y: int,
                             width: int, height: int, same=lambda seen, wanted: seen == wanted):
        """Waits for the window's own area to lie where its frame at frame_x, frame_y puts it; the
        extents are read at each look, as openbox may still be giving a new window its border."""
        def wanted() -> Geometry:
            return self.client_geometry(session, wid, frame_x, frame_y, width, height)

        wait_until(lambda: same(session.window_geometry(wid), wanted()), GEOMETRY_TIMEOUT,
                   lambda: f"window at {session.window_geometry(wid)}, wanted {wanted()}")

    def test_maximized_main_comes_back_maximized_over_its_saved_place(self) -> None:
        with Session() as session:
            state_file = prepare(session)
            session.start_window_manager()

            first, wid = self.start_framed_main(session)
            session.move_window(wid, 200, 150)
            session.resize_window(wid, 900, 600)
            self.wait_client_geometry(session, wid, 200, 150, 900, 600)
            self.set_maximized(session, wid, True)
            self.quit(session, first, wid)
            # Maximizing moved the frame to the screen's corner; the place before it is kept,
            # and the size is the one the window had before.
            self.assertEqual(state_file.read_text(),
                             state_text(900, 600, 0, 0, 200, 150, maximized=True))

            second, wid = self.start_framed_main(session)
            wait_until(lambda: self.is_maximized(session, wid), WM_TIMEOUT,
                       "the window did not come back maximized")
            self.set_maximized(session, wid, False)
            self.wait_client_geometry(session, wid, 200, 150, 900, 600, same=near)
            self.quit(session, second, wid)


if __name__ == "__main__":
    unittest.main()
