#!/usr/bin/python3
"""Desktop test of the tray reading on waybar when the application's GTK theme has grey text.

Runs as waybar_reading_test.py does, under `xvfb-run -a dbus-run-session --` with the shell
harness as the first argument: headless sway with waybar's default style, whose tray is blue.
The harness runs under a theme of the test's own whose labels are #5c616c (Arc's text colour).
Its readings, live, cached and three digits, are measured on grim's picture of the bar as
xfce_panel_test.py measures them; each keeps its picture (waybar-grey-text-*.png) in the folder
named by TESSALINE_TEST_ARTIFACT_DIR. Exits with SKIP_STATUS when sway, waybar or grim is not
installed.
"""

import os
import sys
import tempfile
import unittest

import waybar_reading_test as waybar
from tray_watcher import Program, pump
from xfce_panel_test import (GREY_TEXT_CSS, GREY_TEXT_THEME, assert_readings_legible,
                             install_theme, item_box)

HARNESS = None


class WaybarGreyText(unittest.TestCase):
    def setUp(self):
        self.sway = waybar.SwayWithWaybar(self.addCleanup)
        home = tempfile.TemporaryDirectory()
        self.addCleanup(home.cleanup)
        install_theme(home.name, GREY_TEXT_THEME, GREY_TEXT_CSS)
        self.harness = Program([HARNESS], dict(os.environ, NO_AT_BRIDGE="1", HOME=home.name,
                                                GTK_THEME=GREY_TEXT_THEME))
        self.addCleanup(self.harness.close)

    def test_reading_is_legible_with_grey_theme_text(self):
        previous = None

        def settled(name, unlike):
            """The tray's pixels once they differ from `unlike` and two pictures agree."""
            nonlocal previous
            previous = None

            def same_twice():
                nonlocal previous
                rows = waybar.tray_rows(self.sway.picture(name))
                done = rows is not None and rows != unlike and rows == previous
                previous = rows
                return done
            pump(same_twice, "the tray to show " + name)
            return previous

        pump(lambda: len({p for row in waybar.tray_rows(self.sway.picture(
            "waybar-grey-text.png")) or [] for p in row}) > 8, "the item in the tray")
        before = settled("waybar-grey-text.png", None)

        def shown(reading):
            nonlocal before
            before = settled(f"waybar-grey-text-{reading}.png", before)
            return item_box(before, waybar.TRAY_BLUE)
        assert_readings_legible(self, shown, "waybar with grey theme text")


if __name__ == "__main__":
    HARNESS = sys.argv.pop(1)
    waybar.exit_unless_installed()
    unittest.main(verbosity=2)
