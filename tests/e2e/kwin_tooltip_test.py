#!/usr/bin/python3
"""Desktop test of the page's tooltips on KWin, as a Plasma user's pointer meets them.

Runs under `own_session.py --` with the tessaline executable of a test build as the first
argument, on KWin with XWayland as wayland_session_test.py starts it (its taskbar an X11 dock).
Plasma's desktop is a window of the compositor's own, not of XWayland: a maximised native Wayland
window stands in for it. The pointer is KWin's own, moved through its fake input
(kwin_fake_pointer.py), so that XWayland sees it only while it is on an X11 window, as on Plasma.

The panel, opened at the screen's corner, shows the gear's "Settings" tooltip under the pointer.
The pointer leaves the panel at its left edge, at the gear's height, and clicks the desktop in the
panel's shadow, which hides the panel; it rests on the desktop while the panel opens again beside
the tray icon, where the gear lies under the last point the pointer had in the panel. XWayland
gives the panel that point again when it maps: the page is told the pointer is on the gear (the
test waits for that). No tooltip may show from it, also once GTK's hover delay has passed; when
the pointer then moves onto the panel, tooltips show again. The pictures of the two openings are
kept in TESSALINE_TEST_ARTIFACT_DIR (kwin-tooltip-*.png). Exits with SKIP_STATUS when KWin or
the tools are not installed.
"""

import os
import shutil
import subprocess
import sys
import time
import unittest

import wayland_session_test
from app_tray_test import TASKBAR_HEIGHT
from kwin_fake_pointer import FakePointer
from panel_tooltip_test import (AGREE_SCRIPT, assert_no_tooltip_after, tooltip_windows,
                                wait_until)
from tray_watcher import pump, wait_for_window
from wayland_session_test import HEIGHT, PANEL_WIDTH, SKIP_STATUS, WIDTH

# Agrees to the terms once shown, and reports where the rail's gear and help entry are (in the
# page's coordinates) and the page's height; once hidden, reports where the page is first told
# the pointer is.
STALE_POINTER_SCRIPT = wayland_session_test.PAGE_HELPERS + r"""
report('ready');
await shown(true);
""" + AGREE_SCRIPT + r"""
report({gear: middle(await rail('Settings')), help: middle(await rail('Help')),
        height: window.innerHeight});
await shown(false);
const told = await new Promise((resolve) => document.addEventListener(
  'mousemove', (event) => resolve([event.clientX, event.clientY]), {once: true}));
report({pointer: told});
"""

# Plasma's desktop: a native Wayland window over the work area, which takes the focus when
# clicked. It leaves a file named by its argument once it is on the screen.
DESKTOP = r"""
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
desktop = Gtk.Window(title="desktop")
desktop.connect("map-event", lambda *_: open(sys.argv[1], "w").close())
desktop.maximize()
desktop.show_all()
Gtk.main()
"""

# Where Plasma's tray icon is clicked, in screen points, with the taskbar at the bottom.
ICON = (1703, 1058)
# How long after the panel hid the application takes a click on its icon for the one that hid it.
CLICK_AFTER_HIDE_GUARD = 0.3
# Half the side of the rail's entries, and the shadow's room beside the panel.
GEAR_HALF, SHADOW = 20, 20


class KWinStaleTooltip(wayland_session_test.KWinCase):
    page_script = STALE_POINTER_SCRIPT
    # Not the case itself, which would run again here.
    wait_for_panel_at = wayland_session_test.KWinPanelWidth.wait_for_panel_at

    def start_desktop(self):
        shown = os.path.join(self.kwin.folder, "desktop-shown")
        desktop = subprocess.Popen(
            ["/usr/bin/python3", "-c", DESKTOP, shown],
            env={**os.environ, "GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": self.kwin.display,
                 "XDG_RUNTIME_DIR": self.kwin.runtime})
        self.addCleanup(desktop.wait, timeout=30)
        self.addCleanup(desktop.terminate)

        def on_screen():
            if desktop.poll() is not None:
                raise AssertionError(f"the desktop's window ended ({desktop.returncode})")
            return os.path.exists(shown)
        pump(on_screen, "the desktop's window")

    def test_no_tooltip_from_where_the_pointer_was_in_the_panels_last_place(self):
        self.start_desktop()
        pointer = FakePointer(self.kwin.display)
        self.addCleanup(pointer.close)
        pointer.move_to(800, 500)
        area = (0, 0, WIDTH, HEIGHT - TASKBAR_HEIGHT)

        # Opened at the corner (a desktop key bound to `tessaline`), the gear shows its tooltip.
        self.start_again()
        corner = WIDTH - PANEL_WIDTH
        self.wait_for_panel_at(corner, area, "kwin-tooltip-corner.png", "after a second start")
        places = self.app.next_report()
        top = area[3] - places["height"]
        gear_y = top + places["gear"][1]
        pointer.move_to(corner + places["gear"][0], gear_y)
        wait_until(tooltip_windows, "no tooltip came on the gear")

        # The pointer leaves the panel at its left edge through the shadow, which is XWayland's
        # too, and clicks the desktop beyond it (KWin gives a click in the shadow to the panel).
        last = corner - SHADOW + 4
        pointer.move_to(last, gear_y)
        pointer.move_to(corner - SHADOW - 10, gear_y)
        pointer.click()
        wait_for_window(False, "after a click on the desktop beside the panel")
        hidden_at = time.monotonic()

        # It rests on the desktop while the panel opens beside the icon, whose gear now lies
        # where the pointer was last on XWayland's windows.
        pointer.move_to(ICON[0] - PANEL_WIDTH, area[3] - 20)
        beside = ICON[0] - PANEL_WIDTH // 2
        # The application takes a click on its icon that comes as it hides for the click that
        # hid it; a hand takes longer to reach the icon.
        time.sleep(max(0.0, hidden_at + CLICK_AFTER_HIDE_GUARD - time.monotonic()))
        self.client.activate(*ICON)
        self.wait_for_panel_at(beside, area, "kwin-tooltip-beside-the-icon.png",
                               f"after a click at {ICON}")
        pump(lambda: self.app._drain() or self.app.reports,
             "the page to be told of a pointer: XWayland gave the panel no point as it mapped")
        told = self.app.reports.pop(0)["pointer"]
        told_at = time.monotonic()
        gear = places["gear"]
        self.assertTrue(abs(told[0] - gear[0]) < GEAR_HALF and abs(told[1] - gear[1]) < GEAR_HALF,
                        f"the page was told of the pointer at {told}, not on the gear at {gear}; "
                        f"it was last at ({last - beside}, {gear[1]}) of the page")
        try:
            assert_no_tooltip_after(
                self, told_at, self.client,
                "a tooltip shows for where the pointer was in the panel's last place")
        finally:
            self.kwin.picture("kwin-tooltip-reopened.png")

        # Moved onto the panel, the pointer brings tooltips again: on the help entry.
        pointer.move_to(beside + places["help"][0], top + places["help"][1])
        wait_until(tooltip_windows, "no tooltip came on the help entry")
        self.quit_app()


if __name__ == "__main__":
    wayland_session_test.APP = sys.argv.pop(1)
    missing = [tool for tool in ("kwin_wayland", "Xwayland", "xwininfo", "xprop", "xdotool",
                                 "import", "convert") if not shutil.which(tool)]
    if missing:
        print("not installed: " + ", ".join(missing))
        sys.exit(SKIP_STATUS)
    unittest.main(verbosity=2)
