"""The window-state file end to end: "main" moved and resized as a person would, the program
quit by closing it, and the next start brings the window back where it was."""

from __future__ import annotations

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
# The window's inner size as the program builds it, in logical pixels.
BUILT_WIDTH = 1280
BUILT_HEIGHT = 820


def state_text(width: int, height: int, x: int, y: int, prev_x: int, prev_y: int) -> str:
    """The exact bytes of the file for a visible, decorated, normal "main"."""
    return ('{\n'
            '  "main": {\n'
            f'    "width": {width},\n'
            f'    "height": {height},\n'
            f'    "x": {x},\n'
            f'    "y": {y},\n'
            f'    "prev_x": {prev_x},\n'
            f'    "prev_y": {prev_y},\n'
            '    "maximized": false,\n'
            '    "visible": true,\n'
            '    "decorated": true,\n'
            '    "fullscreen": false\n'
            '  }\n'
            '}')


class WindowStateTest(unittest.TestCase):
    def prepare(self, session: Session) -> Path:
        folder = session.config_dir(IDENTIFIER)
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "settings.json").write_text(SETTINGS_WITHOUT_TRAY)
        return folder / STATE_FILE

    def start_main(self, session: Session, **popen_kwargs):
        program = session.start([program_path()], **popen_kwargs)
        wid = session.wait_window(title=PRODUCT_NAME, pid=program.pid, timeout=WINDOW_TIMEOUT)
        return program, wid

    def wait_geometry(self, session: Session, wid: int, wanted: Geometry) -> None:
        wait_until(lambda: session.window_geometry(wid) == wanted, GEOMETRY_TIMEOUT,
                   lambda: f"window at {session.window_geometry(wid)}, wanted {wanted}")

    def quit(self, session: Session, program, wid: int) -> None:
        session.close_window(wid)
        self.assertEqual(session.wait_exit(program, timeout=EXIT_TIMEOUT), 0,
                         session.stderr(program))

    def test_moved_and_resized_main_comes_back_where_it_was(self) -> None:
        with Session() as session:
            state_file = self.prepare(session)

            first, wid = self.start_main(session)
            created = session.window_geometry(wid)
            session.move_window(wid, 200, 150)
            session.resize_window(wid, 900, 600)
            self.wait_geometry(session, wid, Geometry(200, 150, 900, 600))
            self.assertFalse(state_file.exists(), "written before the exit event")
            self.quit(session, first, wid)
            self.assertEqual(state_file.read_text(),
                             state_text(900, 600, 200, 150, created.x, created.y))

            second, wid = self.start_main(session)
            self.wait_geometry(session, wid, Geometry(200, 150, 900, 600))
            session.move_window(wid, 300, 250)
            self.wait_geometry(session, wid, Geometry(300, 250, 900, 600))
            self.quit(session, second, wid)
            self.assertEqual(state_file.read_text(), state_text(900, 600, 300, 250, 200, 150))

            third, wid = self.start_main(session)
            self.wait_geometry(session, wid, Geometry(300, 250, 900, 600))
            self.quit(session, third, wid)

    def test_sizes_are_kept_in_physical_pixels(self) -> None:
        scale = 2
        with Session() as session:
            state_file = self.prepare(session)
            program, wid = self.start_main(session, env=dict(session.env, GDK_SCALE=str(scale)))
            geometry = session.window_geometry(wid)
            self.assertEqual((geometry.width, geometry.height),
                             (BUILT_WIDTH * scale, BUILT_HEIGHT * scale))
            self.quit(session, program, wid)
            self.assertEqual(state_file.read_text(),
                             state_text(geometry.width, geometry.height, geometry.x, geometry.y,
                                        geometry.x, geometry.y))


if __name__ == "__main__":
    unittest.main()
