#!/usr/bin/python3
"""Desktop test of the panel's placement on a display with two device pixels to the point.

Runs in a session of its own (`own_session.py --screen 3840x2160x24 --`) with the shell harness
as the first argument, which runs with GDK_SCALE=2: to it the screen is 1920 x 1080 points. The
tray reports clicks in device pixels, and xwininfo reads the window in device pixels too; this
script itself works unscaled.
"""

import os
import sys
import unittest

os.environ.pop("GDK_SCALE", None)  # before GDK is loaded: the script moves the pointer in pixels

import gi  # noqa: E402

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

import status_item_test  # noqa: E402
from tray_watcher import wait_for_window  # noqa: E402

SCALE = 2


class ScaledDisplay(status_item_test.StatusItemTest):
    def environment(self):
        return dict(os.environ, GDK_SCALE=str(SCALE))

    def test_click_opens_the_panel_at_the_icon(self):
        # The icon at (1500, 12) points: the panel 360 points wide, centred below it, 6 points
        # under the top edge, all in device pixels here.
        self.client.activate(1500 * SCALE, 12 * SCALE)
        wait_for_window((True, 1320 * SCALE, 6 * SCALE, 360 * SCALE, 440 * SCALE),
                        "after a click at the top")
        self.client.activate(1500 * SCALE, 12 * SCALE)
        wait_for_window(False, "after the second click")

        # At the bottom it opens above the icon, and follows the page's height there.
        self.client.activate(300 * SCALE, 1070 * SCALE)
        wait_for_window((True, 120 * SCALE, 640 * SCALE, 360 * SCALE, 440 * SCALE),
                        "after a click at the bottom")
        self.assertIsNone(self.harness.call("resize_quick", {"height": 600}))
        wait_for_window((True, 120 * SCALE, 480 * SCALE, 360 * SCALE, 600 * SCALE),
                        "after resize_quick")

    def test_click_without_a_position_opens_the_panel_at_the_pointer(self):
        display = Gdk.Display.get_default()
        pointer = display.get_default_seat().get_pointer()
        pointer.warp(display.get_default_screen(), 1000 * SCALE, 500 * SCALE)
        display.sync()
        # A host that does not know where the icon is sends 0, 0: the pointer at (1000, 500)
        # points stands in. No edge is near it, so the panel goes to the top, centred on it.
        self.client.activate(0, 0)
        wait_for_window((True, 820 * SCALE, 6 * SCALE, 360 * SCALE, 440 * SCALE),
                        "after a click at the pointer")


if __name__ == "__main__":
    status_item_test.HARNESS = sys.argv.pop(1)
    unittest.main(verbosity=2)
