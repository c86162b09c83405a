#!/usr/bin/python3
"""Desktop test of the status item and the panel window.

Runs under `xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session --` with the shell harness
(the command driver with the desktop's status item, panel window and sleep watch) as the program
under test, passed as the first argument. This script is the desktop's tray: it owns the
StatusNotifierWatcher name, sees the item register, reads its properties and menu over D-Bus,
clicks it, and looks at the panel window with xwininfo.
"""

import json
import os
import queue
import re
import subprocess
import sys
import threading
import time
import unittest

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

HARNESS = None
# Room for a loaded machine; a fault shows as a wrong answer, never as a slow one.
PATIENCE = 30.0

WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>"""

ITEM_PATH = "/StatusNotifierItem"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"


def pump(condition, what):
    """Runs the main loop until condition() holds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + PATIENCE
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        context.iteration(False) or time.sleep(0.02)


class Watcher:
    """A minimal StatusNotifierWatcher that remembers who registered."""

    def __init__(self, bus):
        self.bus = bus
        self.items = []
        node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        self.object_id = bus.register_object(
            "/StatusNotifierWatcher", node.interfaces[0], self._call, self._get, None)
        self.owned = False
        self.owner_id = Gio.bus_own_name_on_connection(
            bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
            self._acquired, None)
        pump(lambda: self.owned, "the watcher's name")

    def _acquired(self, *args):
        self.owned = True

    def _call(self, bus, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            service = parameters.unpack()[0]
            if service.startswith("/"):
                service = sender
            self.items.append(service)
            bus.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                            "StatusNotifierItemRegistered", GLib.Variant("(s)", (service,)))
        invocation.return_value(None)

    def _get(self, bus, sender, path, interface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def close(self):
        Gio.bus_unown_name(self.owner_id)
        self.bus.unregister_object(self.object_id)


class Harness:
    """The program under test, with its request and event lines."""

    def __init__(self, env=None):
        self.process = subprocess.Popen(
            [HARNESS], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env or os.environ,
            text=True, bufsize=1)
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.next_id = 1
        self.events = []
        self.replies = {}
        pump(lambda: self._drain() or "ready" in self.events, "the harness to start")

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(json.loads(line))

    def _drain(self):
        while True:
            try:
                line = self.lines.get_nowait()
            except queue.Empty:
                return False
            if "event" in line:
                self.events.append(line["event"])
            else:
                self.replies[line["id"]] = line

    def call(self, cmd, args):
        request_id = self.next_id
        self.next_id += 1
        self.process.stdin.write(json.dumps({"id": request_id, "cmd": cmd, "args": args}) + "\n")
        self.process.stdin.flush()
        pump(lambda: self._drain() or request_id in self.replies, "the reply to " + cmd)
        reply = self.replies.pop(request_id)
        return reply.get("value") if reply["ok"] else {"rejected": reply["error"]}

    def wait_for_event(self, name, count=1):
        pump(lambda: self._drain() or self.events.count(name) >= count, "event " + name)

    def exit_status(self):
        deadline = time.monotonic() + PATIENCE
        while self.process.poll() is None:
            GLib.MainContext.default().iteration(False)
            if time.monotonic() > deadline:
                raise AssertionError("the harness did not exit")
            time.sleep(0.02)
        return self.process.returncode

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(timeout=PATIENCE)
        self.reader.join(timeout=PATIENCE)
        self.process.stdout.close()
        if not self.process.stdin.closed:
            self.process.stdin.close()


def window_state():
    """The panel window as X sees it: (mapped, x, y, width, height), or None before it exists."""
    result = subprocess.run(["xwininfo", "-name", "Tessaline"], capture_output=True, text=True)
    if result.returncode != 0:
        return None

    def number(label):
        return int(re.search(label + r":\s+(-?\d+)", result.stdout).group(1))

    mapped = "IsViewable" in result.stdout
    return (mapped, number("Absolute upper-left X"), number("Absolute upper-left Y"),
            number("Width"), number("Height"))


def wait_for_window(expected, what):
    deadline = time.monotonic() + PATIENCE
    while True:
        state = window_state()
        if state == expected or (expected is False and (state is None or not state[0])):
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: the panel is {state}, expected {expected}")
        GLib.MainContext.default().iteration(False)
        time.sleep(0.05)


class StatusItemTest(unittest.TestCase):
    def setUp(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.watcher = Watcher(self.bus)
        self.harness = Harness(self.environment())
        pump(lambda: self.watcher.items, "the item to register")
        self.item = self.watcher.items[0]

    def environment(self):
        return os.environ

    def tearDown(self):
        self.harness.close()
        self.watcher.close()

    def item_call(self, interface, method, signature, args):
        return self.bus.call_sync(self.item, ITEM_PATH, interface, method,
                                  GLib.Variant(signature, args) if signature else None, None,
                                  Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def properties(self):
        return self.item_call("org.freedesktop.DBus.Properties", "GetAll", "(s)",
                              (ITEM_INTERFACE,))[0]

    def menu(self):
        """The menu's entries: (id, label, visible, enabled, separator)."""
        path = self.properties()["Menu"]
        revision, (root_id, root_props, children) = self.bus.call_sync(
            self.item, path, "com.canonical.dbusmenu", "GetLayout",
            GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 5000,
            None).unpack()
        entries = []
        for child_id, props, _ in children:
            entries.append((child_id, props.get("label", ""), props.get("visible", True),
                            props.get("enabled", True), props.get("type") == "separator"))
        return path, entries

    def click_menu(self, label):
        path, entries = self.menu()
        entry_id = next(entry[0] for entry in entries if entry[1] == label)
        self.bus.call_sync(self.item, path, "com.canonical.dbusmenu", "Event",
                           GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0), 0)),
                           None, Gio.DBusCallFlags.NONE, 5000, None)

    def activate(self, x, y):
        self.item_call(ITEM_INTERFACE, "Activate", "(ii)", (x, y))


class RegistrationAndMenu(StatusItemTest):
    def test_item_registers_relabels_and_quits_from_its_menu(self):
        props = self.properties()
        self.assertEqual(props["Id"], "tessaline")
        self.assertEqual(props["ToolTip"][2], "Tessaline")
        self.assertFalse(props["ItemIsMenu"])
        self.assertEqual(props["Status"], "Active")
        # The application icon, at one and two pixels per point.
        self.assertEqual([(w, h) for w, h, _ in props["IconPixmap"]], [(18, 22), (36, 44)])

        _, entries = self.menu()
        self.assertEqual([(label, visible, enabled, separator)
                          for _, label, visible, enabled, separator in entries], [
            ("Tessaline 0.1.5", True, False, False),
            ("", True, False, True),
            ("Open Tessaline", True, True, False),
            ("Check for updates\u2026", False, True, False),  # no updater in this build
            ("Quit Tessaline", True, True, False),
        ])

        self.assertIsNone(self.harness.call("set_language", {"language": "fr"}))
        _, entries = self.menu()
        self.assertEqual([entry[1] for entry in entries], [
            "Tessaline 0.1.5", "", "Ouvrir Tessaline", "Rechercher des mises \u00e0 jour\u2026",
            "Quitter Tessaline"])

        self.click_menu("Quitter Tessaline")
        self.assertEqual(self.harness.exit_status(), 0)


class Panel(StatusItemTest):
    def test_click_shows_the_panel_at_the_icon_and_again_hides_it(self):
        # No window manager: the work area is the whole 1920 x 1080 screen, so an icon at the
        # top puts the panel 6 points below the top edge, centred on the icon.
        self.activate(1500, 12)
        wait_for_window((True, 1320, 6, 360, 440), "after the first click")

        self.assertIsNone(self.harness.call("resize_quick", {"height": 600}))
        wait_for_window((True, 1320, 6, 360, 600), "after resize_quick")
        self.assertEqual(self.harness.call("resize_quick", {"height": 299.999}),
                         {"rejected": "Invalid panel resize request"})

        self.activate(1500, 12)
        wait_for_window(False, "after the second click")

        # The menu's "show" opens it at the icon again.
        self.click_menu("Open Tessaline")
        wait_for_window((True, 1320, 6, 360, 600), "after Open Tessaline")

    def test_click_on_a_bottom_panel_opens_above_it(self):
        self.activate(300, 1070)
        wait_for_window((True, 120, 640, 360, 440), "after a click at the bottom")


class Summary(StatusItemTest):
    def test_summary_sets_title_tooltip_and_pixmap(self):
        claude = {"provider": "claude", "remaining": 42, "cached": True, "demo": False}
        self.assertIsNone(self.harness.call("set_tray_summary",
                                            {"summary": "Claude 42% left", "status": claude}))
        props = self.properties()
        self.assertEqual(props["Title"], " 42% (cached)")
        self.assertEqual(props["ToolTip"][2], "Tessaline \u00b7 Claude 42% left")

        rejected = dict(claude, remaining=101)
        self.assertEqual(self.harness.call("set_tray_summary", {"summary": "x", "status": rejected}),
                         {"rejected": "Invalid menu-bar value"})
        self.assertEqual(self.harness.call(
            "set_tray_summary", {"summary": "x", "status": claude, "items": [claude] * 6}),
            {"rejected": "Invalid menu-bar providers"})
        self.assertEqual(self.harness.call("set_tray_summary", {"summary": "\u00e9" * 1025}),
                         {"rejected": "Tray summary is too long"})
        props = self.properties()
        self.assertEqual(props["Title"], " 42% (cached)")
        self.assertEqual(props["ToolTip"][2], "Tessaline \u00b7 Claude 42% left")

        codex = {"provider": "codex", "remaining": 87, "cached": False, "demo": False}
        self.assertIsNone(self.harness.call(
            "set_tray_summary", {"summary": "two", "status": claude, "items": [claude, codex],
                                 "more": 3}))
        props = self.properties()
        # A strip has no title of its own; hosts that list items by title still see the name.
        self.assertEqual(props["Title"], "Tessaline")
        width, height, pixels = props["IconPixmap"][0]
        self.assertEqual(height, 22)
        self.assertGreater(width, 4 * height)
        self.assertEqual(len(pixels), width * height * 4)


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
