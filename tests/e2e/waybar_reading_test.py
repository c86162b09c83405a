#!/usr/bin/python3
"""Desktop test of the tray reading on waybar with its default style.

Runs in a session of its own (own_session.py) with the shell harness as the first argument (its
item lives on the session bus; the X display only gives GTK a home). sway runs headless, without
a bar of its own (see wayland_session_test.py for how, and as whom); waybar runs on it with only
its tray (the StatusNotifierItem watcher and host) and Debian's default style sheet, which draws
the tray on blue. The harness sends readings (live, cached, and three digits); grim's picture of
the bar gives the item's pixels, and the digits alone, without the allowance bar under them,
must be tall enough and stand out from what lies under them (measured as xfce_panel_test.py
does). Each reading keeps its picture in the folder named by TESSALINE_TEST_ARTIFACT_DIR. Exits
with SKIP_STATUS when sway, waybar or grim is not installed.
"""

import json
import os
import shutil
import subprocess
import sys
import unittest

from tray_watcher import PATIENCE, Gio, Program, pump
from wayland_session_test import SKIP_STATUS, HeadlessSway
from xfce_panel_test import (MIN_CONTRAST, assert_readings_legible, item_box, item_property,
                             measure_digits)

HARNESS = None
STYLE = "/etc/xdg/waybar/style.css"
# The default style's tray background, and the bar's height in its default configuration.
TRAY_BLUE = (0x29, 0x80, 0xB9)
BAR_HEIGHT = 30
# The default configuration's tray, alone on the bar.
CONFIG = {"position": "top", "height": BAR_HEIGHT, "spacing": 4, "modules-left": [],
          "modules-center": [], "modules-right": ["tray"], "tray": {"spacing": 10}}


class SwayWithWaybar(HeadlessSway):
    """Headless sway with waybar, started here with only its tray and the default style, in place
    of the bar the base class would start."""

    def __init__(self, add_cleanup):
        self.waybar = None
        super().__init__(1, "top", add_cleanup)
        config = os.path.join(self.folder, "waybar.json")
        with open(config, "w") as file:
            json.dump(CONFIG, file)
        self.waybar_log = open(os.path.join(self.folder, "waybar.log"), "w")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder,
               "XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.display,
               "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"]}
        self.waybar = subprocess.Popen(["waybar", "-c", config, "-s", STYLE], env=env,
                                       stdout=self.waybar_log, stderr=subprocess.STDOUT)
        pump(lambda: self.free_area() is not None, "waybar to take its place")

    def _write_config(self, bar):
        path = os.path.join(self.folder, "config")
        with open(path, "w") as config:
            config.write("xwayland disable\n"
                         "output HEADLESS-1 resolution 1920x1080 position 0 0 scale 1\n")
        os.chmod(path, 0o644)
        return path

    def free_area(self):
        if self.waybar is None:
            # sway has started; waybar is not there yet.
            return self.swaymsg("get_workspaces") or None
        if self.waybar.poll() is not None:
            raise AssertionError("waybar ended: " + open(self.waybar_log.name).read()[-2000:])
        return super().free_area()

    def close(self):
        if self.waybar is not None:
            self.waybar.terminate()
            self.waybar.wait(timeout=PATIENCE)
            self.waybar_log.close()
        super().close()


def tray_rows(picture):
    """The tray's part of the bar in `picture`: the columns of the bar's rows that hold the
    tray's blue, as rows of (r, g, b); None while the bar shows no tray."""
    rows = [[picture.at(x, y) for x in range(picture.width)] for y in range(BAR_HEIGHT)]
    columns = [x for x in range(picture.width) if any(row[x] == TRAY_BLUE for row in rows)]
    if not columns:
        return None
    tops = [y for y, row in enumerate(rows) if TRAY_BLUE in row[columns[0]:columns[-1] + 1]]
    return [row[columns[0]:columns[-1] + 1] for row in rows[tops[0]:tops[-1] + 1]]


class WaybarDefaultStyle(unittest.TestCase):
    def setUp(self):
        self.sway = SwayWithWaybar(self.addCleanup)
        self.harness = Program([HARNESS], dict(os.environ, NO_AT_BRIDGE="1"))
        self.addCleanup(self.harness.close)

    def settled_tray(self, name, unlike):
        """The tray's pixels once they differ from `unlike` and two pictures in a row agree."""
        previous = None

        def settled():
            nonlocal previous
            rows = tray_rows(self.sway.picture(name))
            done = rows is not None and rows != unlike and rows == previous
            previous = rows
            return done
        pump(settled, "the tray to show " + name)
        return previous

    def shown_item(self, name, unlike):
        """The item's box once the tray shows something other than `unlike` (the tray's rows),
        with the tray's rows; the bar's picture is kept as `name`, and its right end enlarged."""
        rows = self.settled_tray(name, unlike)
        kept = os.path.join(os.environ["TESSALINE_TEST_ARTIFACT_DIR"], name)
        subprocess.run(["convert", kept, "-crop", "200x30+1720+0", "+repage", "-filter",
                        "point", "-resize", "800%", kept.replace(".png", "-enlarged.png")],
                       check=True, timeout=60)
        return item_box(rows, TRAY_BLUE), rows

    def application_icon(self):
        """The tray's rows once it shows the item with the application icon (its colours besides
        the blue)."""
        pump(lambda: len({p for row in tray_rows(self.sway.picture("waybar-tray.png")) or []
                          for p in row}) > 8, "the item in the tray")
        return self.settled_tray("waybar-tray.png", None)

    def test_reading_is_legible_on_the_default_style(self):
        before = self.application_icon()

        def shown(reading):
            nonlocal before
            item, before = self.shown_item(f"waybar-tray-{reading}.png", before)
            return item
        assert_readings_legible(self, shown, "waybar's default style")

    def test_a_wide_value_keeps_digits_nine_pixels_tall(self):
        # waybar draws the item's largest icon scaled down into its 16-point slot.
        before = self.application_icon()
        value = "\u20ac123.45"
        self.assertIsNone(self.harness.call("set_tray_summary", {
            "summary": f"Kimi \u00b7 Balance: {value}",
            "status": {"provider": "kimi", "value": value, "cached": False, "demo": False}}))
        item, _ = self.shown_item("waybar-tray-euro-value.png", before)
        height, typical = measure_digits(item)
        described = (f"{value}, item {len(item[0])}x{len(item)}: digits {height} px high, "
                     f"contrast {typical:.1f}")
        print(described, file=sys.stderr)
        self.assertEqual(len(item), 16, described)
        self.assertGreaterEqual(height, 9, described)
        self.assertGreaterEqual(typical, MIN_CONTRAST, described)
        # The whole value is in the item's tooltip (and its label, where a host shows one).
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.assertEqual(item_property(bus, "XAyatanaLabel"), value)
        self.assertIn(value, item_property(bus, "ToolTip")[2])


def exit_unless_installed():
    """Exits with SKIP_STATUS when sway, waybar, grim or ImageMagick is not installed."""
    missing = [tool for tool in ("sway", "swaymsg", "waybar", "grim", "convert", "identify")
               if not shutil.which(tool)]
    if missing:
        print("not installed: " + ", ".join(missing))
        sys.exit(SKIP_STATUS)


if __name__ == "__main__":
    HARNESS = sys.argv.pop(1)
    exit_unless_installed()
    unittest.main(verbosity=2)
