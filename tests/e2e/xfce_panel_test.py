#!/usr/bin/python3
"""Desktop test of the tray reading as a real panel draws it.

Runs in a session of its own (`own_session.py --screen 1280x720x24 --`) with the shell harness as
the first argument. xfce4-panel, with one panel at the top of the screen holding only its
notification area (its StatusNotifierItem host and watcher), is the tray; its settings come from
a configuration folder of the test's own. The harness sends readings (live, cached, and three
digits), and the test measures the item's pixels as the X server has them: the digits alone,
without the allowance bar under them, must be tall enough and stand out from what lies under
them. The cases: GTK's default light theme, its dark variant, the light theme with the
panel's own dark mode switched on while the item runs, and a theme of the test's own whose
labels are grey (#5c616c), which also shows a value wider than three digits. Each reading
keeps its picture (the panel strip, and the same enlarged) in the folder named by
TESSALINE_TEST_ARTIFACT_DIR.
"""

import collections
import os
import subprocess
import sys
import tempfile
import time
import unittest

from tray_watcher import PATIENCE, Gio, GLib, ITEM_INTERFACE, ITEM_PATH, Program, pump

HARNESS = None

PANEL_HEIGHT = 28
PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="{dark}"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="{size}"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
"""

# What a reading must measure on the panel: digits at least half as tall as the item, with the
# contrast the accessibility guidelines ask of large text, and 3 for a cached reading, which is
# dimmed on purpose.
MIN_CONTRAST = 4.5
MIN_CACHED_CONTRAST = 3.0

CLAUDE = {"provider": "claude", "remaining": 42, "cached": False, "demo": False}
# The readings each case shows in turn, by the name of their pictures.
READINGS = [("42", CLAUDE), ("42-cached", dict(CLAUDE, cached=True)),
            ("100", dict(CLAUDE, remaining=100))]


def luminance(rgb):
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(one, other):
    a, b = luminance(one), luminance(other)
    return (max(a, b) + 0.05) / (min(a, b) + 0.05)


def panel_pixels(picture):
    """Takes the panel strip (the top rows of the screen) into `picture`; its pixels as rows of
    (r, g, b)."""
    subprocess.run(["import", "-window", "root", "-crop", f"1280x{PANEL_HEIGHT}+0+0", "+repage",
                    "png:" + picture], check=True, timeout=60)
    raw = subprocess.run(["convert", picture, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True, timeout=60).stdout
    width = len(raw) // (3 * PANEL_HEIGHT)
    return [[tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(PANEL_HEIGHT)]


def commonest(rows):
    """The commonest colour of `rows`."""
    return collections.Counter(p for row in rows for p in row).most_common(1)[0][0]


def item_box(rows, panel):
    """The part of `rows` around every pixel that is not the colour `panel`: the item."""
    ys = [y for y, row in enumerate(rows) if any(p != panel for p in row)]
    xs = [x for x in range(len(rows[0])) if any(row[x] != panel for row in rows)]
    if not ys:
        return [[panel]]
    return [row[xs[0]:xs[-1] + 1] for row in rows[ys[0]:ys[-1] + 1]]


def measure_digits(rows):
    """The digits of the reading in `rows`, the item's box: (height, median contrast).

    What lies under the digits is the box's commonest colour (the panel, or a plate of the
    item's own). Glyph pixels differ from it (contrast 1.5 or more) on the side most of them
    take, lighter or darker, outside the box's corners (where a rounded plate shows the panel).
    Rows of glyph pixels make runs; the digits are the tallest run, which leaves out the
    allowance bar under them, and their contrast is the median of their glyph pixels'."""
    under = commonest(rows)
    height, width = len(rows), len(rows[0])
    corner = (min(height, width) * 3 + 21) // 22
    level = luminance(under)

    def differs(x, y):
        in_corner = (min(x, width - 1 - x) < corner and min(y, height - 1 - y) < corner)
        return not in_corner and contrast(rows[y][x], under) >= 1.5

    marked = [(x, y) for y in range(height) for x in range(width) if differs(x, y)]
    lighter = sum(1 for x, y in marked if luminance(rows[y][x]) > level)
    light = lighter > len(marked) - lighter
    glyphs = {(x, y) for x, y in marked if (luminance(rows[y][x]) > level) == light}
    runs = []
    for y in sorted({y for _, y in glyphs}):
        if runs and runs[-1][1] == y - 1:
            runs[-1][1] = y
        else:
            runs.append([y, y])
    if not runs:
        return 0, 1.0
    top, bottom = max(runs, key=lambda run: run[1] - run[0])
    contrasts = sorted(contrast(rows[y][x], under) for x, y in glyphs if top <= y <= bottom)
    return bottom - top + 1, contrasts[len(contrasts) // 2]


def assert_readings_legible(case, shown, where):
    """Has `case`'s harness show each of READINGS in turn and checks its digits on the host:
    `shown(reading)` answers the item's box once the host shows the reading."""
    heights = {}
    for reading, status in READINGS:
        with case.subTest(reading):
            case.assertIsNone(case.harness.call(
                "set_tray_summary", {"summary": "Claude left", "status": status}))
            item = shown(reading)
            height, typical = measure_digits(item)
            heights[reading] = height
            described = (f"{where} {reading}, item {len(item[0])}x{len(item)}: digits {height} "
                         f"px high, contrast {typical:.1f}")
            print(described, file=sys.stderr)
            case.assertGreaterEqual(height, len(item) / 2, described)
            case.assertGreaterEqual(
                typical, MIN_CACHED_CONTRAST if status["cached"] else MIN_CONTRAST, described)
    # Three digits stand as tall as two.
    case.assertLessEqual(abs(heights["100"] - heights["42"]), 1, heights)


# A theme of the tests' own: GTK's default light theme with grey labels (#5c616c, Arc's text
# colour), which the item takes for its plate or digits.
GREY_TEXT_THEME = "GreyText"
GREY_TEXT_CSS = ('@import url("resource:///org/gtk/libgtk/theme/Adwaita/gtk-contained.css");\n'
                 "window, label { color: #5c616c; }\n")


def install_theme(home, name, css):
    """Installs the GTK theme `name` with the style sheet `css` in the home folder `home`, where
    GTK_THEME=`name` finds it."""
    folder = os.path.join(home, ".themes", name, "gtk-3.0")
    os.makedirs(folder)
    with open(os.path.join(folder, "gtk.css"), "w") as file:
        file.write(css)


def item_property(bus, name):
    """The property `name` of the session's one status item."""
    names = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "ListNames", None, None, Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
    item = next(n for n in names if n.startswith("org.kde.StatusNotifierItem-"))
    return bus.call_sync(item, ITEM_PATH, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (ITEM_INTERFACE, name)), None,
                         Gio.DBusCallFlags.NONE, -1, None).unpack()[0]


def keep_enlarged(picture):
    """Keeps the start of the panel, where the item is, eight times as large beside `picture`."""
    subprocess.run(["convert", picture, "-crop", f"{PANEL_HEIGHT * 3}x{PANEL_HEIGHT}+0+0",
                    "-filter", "point", "-resize", "800%",
                    picture.replace(".png", "-enlarged.png")], check=True, timeout=60)


class XfcePanel(unittest.TestCase):
    dark = False
    # GTK's own default, Adwaita, unless a case forces a theme (which also fixes its variant).
    theme = None
    # The style sheet of `theme` when the case brings its own, installed in the home folder.
    theme_css = None
    # What the case's pictures are named after, when not after the panel's shade.
    picture_name = None

    def setUp(self):
        # In the session's home: the settings daemon the bus starts writes its channels into it
        # again as it ends, after the case, and the session removes it after that.
        self.home = tempfile.TemporaryDirectory(dir=os.environ["HOME"])
        config = os.path.join(self.home.name, "config")
        channel = os.path.join(config, "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(channel)
        with open(os.path.join(channel, "xfce4-panel.xml"), "w") as file:
            file.write(PANEL_CONFIG.format(dark=str(self.dark).lower(), size=PANEL_HEIGHT))
        runtime = os.path.join(self.home.name, "run")
        os.mkdir(runtime, 0o700)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith("XDG_") and key not in ("HOME", "GTK_THEME")}
        env.update(HOME=self.home.name, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime,
                   XDG_CURRENT_DESKTOP="XFCE", NO_AT_BRIDGE="1")
        if self.theme:
            env["GTK_THEME"] = self.theme
        if self.theme_css:
            install_theme(self.home.name, self.theme, self.theme_css)

        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        # The panel's settings daemon is started by the bus: it must see the same folders.
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "UpdateActivationEnvironment",
                           GLib.Variant("(a{ss})", ({"HOME": env["HOME"],
                                                     "XDG_CONFIG_HOME": config},)),
                           None, Gio.DBusCallFlags.NONE, -1, None)
        self.panel = subprocess.Popen(["xfce4-panel", "--disable-wm-check"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        pump(lambda: self.owner("org.kde.StatusNotifierWatcher"), "the panel's tray")
        self.harness = Program([HARNESS], env)

    def tearDown(self):
        self.harness.close()
        self.panel.terminate()
        self.panel.wait(timeout=PATIENCE)
        self.home.cleanup()

    def owner(self, name):
        try:
            return self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                      "org.freedesktop.DBus", "GetNameOwner",
                                      GLib.Variant("(s)", (name,)), None, Gio.DBusCallFlags.NONE,
                                      -1, None).unpack()[0]
        except GLib.Error:
            return None

    def item_property(self, name):
        return item_property(self.bus, name)

    def settled_picture(self, picture, unlike):
        """The panel's pixels once they differ from `unlike` and two pictures in a row agree."""
        deadline = time.monotonic() + PATIENCE
        previous = None
        while True:
            rows = panel_pixels(picture)
            if rows != unlike and rows == previous:
                return rows
            self.assertLess(time.monotonic(), deadline, "the panel did not settle")
            previous = rows
            GLib.MainContext.default().iteration(False)

    def test_reading_is_legible_on_the_panel(self):
        folder = os.environ["TESSALINE_TEST_ARTIFACT_DIR"]
        os.makedirs(folder, exist_ok=True)
        name = "xfce-panel-" + (self.picture_name or ("dark" if self.dark else "light"))
        picture = os.path.join(folder, name + ".png")
        # The application icon first: the panel shows the item.
        empty = [[(0, 0, 0)]]
        pump(lambda: len(set(p for row in panel_pixels(picture) for p in row)) > 8,
             "the item on the panel")
        before = self.settled_picture(picture, empty)
        panel = commonest(before)

        def shown(reading):
            nonlocal before
            picture = os.path.join(folder, f"{name}-{reading}.png")
            before = self.settled_picture(picture, before)
            keep_enlarged(picture)
            return item_box(before, panel)
        assert_readings_legible(self, shown, f"{name} on #{bytes(panel).hex()}")
        self.assertEqual(self.item_property("XAyatanaLabel"), "100%")
        self.assertEqual(self.item_property("Title"), "Tessaline")


class XfcePanelDark(XfcePanel):
    dark = True
    theme = "Adwaita:dark"


class XfcePanelTurnedDark(XfcePanel):
    """A light application theme with the panel's own dark mode switched on while we run (the
    mode xfce4-panel's default settings have)."""

    def reading_colours(self):
        """The plate (the commonest colour of the 22-pixel icon's fully drawn pixels) and the
        digits on it (the lightest of them)."""
        width, height, pixels = next(p for p in self.item_property("IconPixmap") if p[0] == 22)
        opaque = [tuple(pixels[i + 1:i + 4]) for i in range(0, len(pixels), 4)
                  if pixels[i] == 255]
        self.assertTrue(opaque)
        return collections.Counter(opaque).most_common(1)[0][0], max(opaque, key=luminance)

    def test_reading_is_legible_on_the_panel(self):
        self.assertIsNone(self.harness.call("set_tray_summary",
                                            {"summary": "Claude 42% left", "status": CLAUDE}))
        # The light theme's dark text is the plate, under white digits.
        self.assertEqual(self.reading_colours(), ((0x2E, 0x34, 0x36), (255, 255, 255)))

        subprocess.run(["xfconf-query", "-c", "xfce4-panel", "-p", "/panels/dark-mode", "-s",
                        "true"], check=True, timeout=60)
        # The dark variant's light text makes the digits, on a dark plate.
        pump(lambda: self.reading_colours() == ((30, 30, 30), (0xEE, 0xEE, 0xEC)),
             "the digits in the dark variant's text colour")
        folder = os.environ["TESSALINE_TEST_ARTIFACT_DIR"]
        picture = os.path.join(folder, "xfce-panel-turned-dark.png")

        pump(lambda: luminance(commonest(panel_pixels(picture))) < 0.2, "the panel to turn dark")
        rows = self.settled_picture(picture, None)
        keep_enlarged(picture)
        panel = commonest(rows)
        height, typical = measure_digits(item_box(rows, panel))
        described = (f"on #{bytes(panel).hex()}: digits {height} px high, "
                     f"contrast {typical:.1f}")
        self.assertGreaterEqual(height, len(item_box(rows, panel)) / 2, described)
        self.assertGreaterEqual(typical, MIN_CONTRAST, described)


class XfcePanelGreyText(XfcePanel):
    """A theme whose labels are grey (#5c616c, Arc's text colour) on GTK's default light theme,
    for the panel and the item alike; and a value wider than three digits."""
    theme = GREY_TEXT_THEME
    picture_name = "grey-text"
    theme_css = GREY_TEXT_CSS

    def test_reading_is_legible_on_the_panel(self):
        super().test_reading_is_legible_on_the_panel()
        folder = os.environ["TESSALINE_TEST_ARTIFACT_DIR"]
        picture = os.path.join(folder, "xfce-panel-grey-text-value.png")
        before = self.settled_picture(picture, None)
        panel = commonest(before)
        # As the page writes an amount: the currency's code first.
        value = "USD 12.50"
        self.assertIsNone(self.harness.call("set_tray_summary", {
            "summary": f"Kimi \u00b7 Balance: {value}",
            "status": {"provider": "kimi", "value": value, "cached": False, "demo": False}}))
        rows = self.settled_picture(picture, before)
        keep_enlarged(picture)
        item = item_box(rows, panel)
        height, typical = measure_digits(item)
        described = (f"{value} on #{bytes(panel).hex()}, item {len(item[0])}x{len(item)}: "
                     f"digits {height} px high, contrast {typical:.1f}")
        print(described, file=sys.stderr)
        # Nine pixels of a 16-pixel slot, to which hosts scale the icon: what the badge shows of
        # a wide value stays legible, and the label and the tooltip carry all of it.
        self.assertGreaterEqual(height, len(item) * 9 / 16, described)
        self.assertGreaterEqual(typical, MIN_CONTRAST, described)
        self.assertEqual(self.item_property("XAyatanaLabel"), value)
        self.assertIn(value, self.item_property("ToolTip")[2])


if __name__ == "__main__":
    HARNESS = sys.argv.pop(1)
    unittest.main(verbosity=2)
