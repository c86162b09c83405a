#!/usr/bin/python3
"""Desktop test of the status item and the panel window.

Runs in a session of its own (`own_session.py --screen 1920x1080x24 --`) with the shell harness
(the command driver with the desktop's status item, panel window and sleep watch) as the program
under test, passed as the first argument. This script is the desktop's tray: it owns the
StatusNotifierWatcher name, sees the item register, reads its properties and menu over D-Bus,
clicks it, and looks at the panel window with xwininfo.
"""

import os
import sys
import time
import unittest

from tray_watcher import (ITEM_INTERFACE, ITEM_PATH, PATIENCE, Gio, GLib, ItemClient, Program,
                          Watcher, pump, wait_for_window)

HARNESS = None


class StatusItemTest(unittest.TestCase):
    def setUp(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.watcher = Watcher(self.bus)
        self.harness = Program([HARNESS], self.environment())
        pump(lambda: self.watcher.items, "the item to register")
        self.client = ItemClient(self.bus, self.watcher.items[0])

    def environment(self):
        return os.environ

    def tearDown(self):
        self.harness.close()
        self.watcher.close()


class RegistrationAndMenu(StatusItemTest):
    def test_item_registers_relabels_and_quits_from_its_menu(self):
        props = self.client.properties()
        self.assertEqual(props["Id"], "tessaline")
        self.assertEqual(props["ToolTip"][2], "Tessaline")
        self.assertFalse(props["ItemIsMenu"])
        self.assertEqual(props["Status"], "Active")
        # The application icon, square, at every size a host's slot may have.
        self.assertEqual([(w, h) for w, h, _ in props["IconPixmap"]],
                         [(s, s) for s in (16, 22, 24, 32, 44, 48, 64)])
        self.assertEqual(props["Title"], "Tessaline")

        _, entries = self.client.menu()
        self.assertEqual([(label, visible, enabled, separator)
                          for _, label, visible, enabled, separator in entries], [
            ("Tessaline 0.1.5", True, False, False),
            ("", True, False, True),
            ("Open Tessaline", True, True, False),
            ("Check for updates\u2026", False, True, False),  # no updater in this build
            ("Quit Tessaline", True, True, False),
        ])

        # Arabic lays the menu out right to left; the next language takes it back.
        self.assertIsNone(self.harness.call("set_language", {"language": "ar"}))
        self.assertEqual(self.client.menu_text_direction(), "rtl")
        self.assertIsNone(self.harness.call("set_language", {"language": "fr"}))
        self.assertEqual(self.client.menu_text_direction(), "ltr")
        _, entries = self.client.menu()
        self.assertEqual([entry[1] for entry in entries], [
            "Tessaline 0.1.5", "", "Ouvrir Tessaline", "Rechercher des mises \u00e0 jour\u2026",
            "Quitter Tessaline"])

        self.client.click_menu("Quitter Tessaline")
        self.assertEqual(self.harness.exit_status(), 0)


class Panel(StatusItemTest):
    def test_click_shows_the_panel_at_the_icon_and_again_hides_it(self):
        # No window manager: the work area is the whole 1920 x 1080 screen, so an icon at the
        # top puts the panel 6 points below the top edge, centred on the icon.
        self.client.activate(1500, 12)
        wait_for_window((True, 1320, 6, 360, 440), "after the first click")

        self.assertIsNone(self.harness.call("resize_quick", {"height": 600}))
        wait_for_window((True, 1320, 6, 360, 600), "after resize_quick")
        self.assertEqual(self.harness.call("resize_quick", {"height": 299.999}),
                         {"rejected": "Invalid panel resize request"})

        self.client.activate(1500, 12)
        wait_for_window(False, "after the second click")

        # The menu's "show" opens it at the icon again.
        self.client.click_menu("Open Tessaline")
        wait_for_window((True, 1320, 6, 360, 600), "after Open Tessaline")

    def test_click_on_a_bottom_panel_opens_above_it(self):
        self.client.activate(300, 1070)
        wait_for_window((True, 120, 640, 360, 440), "after a click at the bottom")

    def test_click_near_the_screens_origin_opens_the_panel_there(self):
        # X11 hosts send screen points, also those of a tray at the left end of a top panel or
        # at the top of a left one.
        for point in ((40, 12), (12, 40), (100, 12)):
            self.client.activate(*point)
            wait_for_window((True, 0, 6, 360, 440), f"after a click at {point}")
            self.client.activate(*point)
            wait_for_window(False, f"after the second click at {point}")


class Summary(StatusItemTest):
    def test_summary_sets_title_tooltip_and_pixmap(self):
        labels = []
        self.bus.signal_subscribe(None, ITEM_INTERFACE, "XAyatanaNewLabel", ITEM_PATH, None,
                                  Gio.DBusSignalFlags.NONE,
                                  lambda *args: labels.append(args[5].unpack()), None)
        claude = {"provider": "claude", "remaining": 42, "cached": True, "demo": False}
        self.assertIsNone(self.harness.call("set_tray_summary",
                                            {"summary": "Claude 42% left", "status": claude}))
        # Hosts that show a label learn the new one from the signal.
        pump(lambda: labels, "the new label")
        self.assertEqual(labels, [("42% (cached)", "42% (cached)")])
        props = self.client.properties()
        # The item keeps the application's name; the reading is its label.
        self.assertEqual(props["Title"], "Tessaline")
        self.assertEqual(props["XAyatanaLabel"], "42% (cached)")
        self.assertEqual(props["ToolTip"][2], "Tessaline \u00b7 Claude 42% left")

        rejected = dict(claude, remaining=101)
        self.assertEqual(self.harness.call("set_tray_summary", {"summary": "x", "status": rejected}),
                         {"rejected": "Invalid menu-bar value"})
        self.assertEqual(self.harness.call(
            "set_tray_summary", {"summary": "x", "status": claude, "items": [claude] * 6}),
            {"rejected": "Invalid menu-bar providers"})
        self.assertEqual(self.harness.call("set_tray_summary", {"summary": "\u00e9" * 1025}),
                         {"rejected": "Tray summary is too long"})
        props = self.client.properties()
        self.assertEqual(props["XAyatanaLabel"], "42% (cached)")
        self.assertEqual(props["ToolTip"][2], "Tessaline \u00b7 Claude 42% left")

        codex = {"provider": "codex", "remaining": 87, "cached": False, "demo": False}
        self.assertIsNone(self.harness.call(
            "set_tray_summary", {"summary": "two", "status": claude, "items": [claude, codex],
                                 "more": 3}))
        props = self.client.properties()
        # Several readings: the label has them all, the square icons the status's alone.
        self.assertEqual(props["Title"], "Tessaline")
        self.assertEqual(props["XAyatanaLabel"], "42% \u00b7 87% \u00b7 +3")
        self.assertEqual(props["XAyatanaLabelGuide"], "42% \u00b7 87% \u00b7 +3")
        for width, height, pixels in props["IconPixmap"]:
            self.assertEqual(width, height)
            self.assertEqual(len(pixels), width * height * 4)

        # No summary: the tooltip is the application's name alone.
        self.assertIsNone(self.harness.call("set_tray_summary", {"summary": ""}))
        self.assertEqual(self.client.properties()["ToolTip"][2], "Tessaline")

        # A ready provider of the catalog shows by its name; one still under research does not.
        kimi = {"provider": "kimi", "remaining": 7, "cached": False, "demo": False}
        self.assertIsNone(self.harness.call(
            "set_tray_summary", {"summary": "three", "status": claude, "items": [codex, kimi]}))
        self.assertEqual(self.harness.call(
            "set_tray_summary", {"summary": "x", "items": [codex, dict(kimi, provider="duckai")]}),
            {"rejected": "Unknown menu-bar provider"})


class WakeAfterSleep(StatusItemTest):
    def environment(self):
        # The session bus stands in for the system bus, where logind would be.
        env = dict(os.environ)
        env["DBUS_SYSTEM_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        return env

    def test_waking_from_sleep_wakes_the_page(self):
        owned = []
        owner = Gio.bus_own_name_on_connection(self.bus, "org.freedesktop.login1",
                                               Gio.BusNameOwnerFlags.NONE,
                                               lambda *a: owned.append(True), None)
        pump(lambda: owned, "the login1 name")
        # The harness subscribes in the background after it starts: repeat the wake until it
        # listens.
        deadline = time.monotonic() + PATIENCE
        while "tessaline-usage-wake" not in self.harness.events:
            self.assertLess(time.monotonic(), deadline, "no wake event")
            for going_to_sleep in (True, False):
                self.bus.emit_signal(None, "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", "PrepareForSleep",
                                     GLib.Variant("(b)", (going_to_sleep,)))
            self.bus.flush_sync(None)
            end = time.monotonic() + 0.3
            while time.monotonic() < end:
                GLib.MainContext.default().iteration(False)
                self.harness._drain()
                time.sleep(0.02)
        Gio.bus_unown_name(owner)


if __name__ == "__main__":
    HARNESS = sys.argv.pop(1)
    unittest.main(verbosity=2)
