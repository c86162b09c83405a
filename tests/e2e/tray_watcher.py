"""A test tray for the desktop tests: a StatusNotifierWatcher that sees the status item register,
a client that reads the item's properties and menu and clicks it, a reader of a program's JSON
output lines, and the panel window as X sees it. Needs /usr/bin/python3 with python3-gi."""

import json
import os
import queue
import re
import subprocess
import threading
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

# Room for a loaded machine; a fault shows as a wrong answer, never as a slow one.
PATIENCE = 90.0
# A call to the item is given as long: a loaded machine may keep its main loop busy for seconds.
CALL_PATIENCE_MS = int(PATIENCE * 1000)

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
    """A minimal StatusNotifierWatcher that remembers who registered (`items`: their bus
    names). It announces each item to hosts as KDE's watcher and swaybar's do, as its bus name
    and object path: a host (swaybar) takes a bare bus name for an item of the freedesktop
    interface, which ours is not."""

    def __init__(self, bus):
        self.bus = bus
        self.items = []
        self.paths = {}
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
            item_path = ITEM_PATH
            if service.startswith("/"):
                service, item_path = sender, service
            self.items.append(service)
            self.paths[service] = item_path
            bus.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                            "StatusNotifierItemRegistered",
                            GLib.Variant("(s)", (service + item_path,)))
        invocation.return_value(None)

    def _get(self, bus, sender, path, interface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [item + self.paths[item] for item in self.items])
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def close(self):
        Gio.bus_unown_name(self.owner_id)
        self.bus.unregister_object(self.object_id)


class Program:
    """The program under test, with its JSON output lines: replies to requests written to its
    standard input ({"id": N, ...}), events ({"event": NAME}) and page reports
    ({"pageReport": VALUE})."""

    def __init__(self, argv, env=None, ready_event="ready"):
        self.process = subprocess.Popen(
            argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env or os.environ,
            text=True, bufsize=1)
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.next_id = 1
        self.events = []
        self.replies = {}
        self.reports = []
        if ready_event:
            pump(lambda: self._drain() or ready_event in self.events, "the program to start")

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
            elif "pageReport" in line:
                self.reports.append(line["pageReport"])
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

    def next_report(self):
        pump(lambda: self._drain() or self.reports, "a report from the page")
        return self.reports.pop(0)

    def wait_for_event(self, name, count=1):
        pump(lambda: self._drain() or self.events.count(name) >= count, "event " + name)

    def exit_status(self):
        deadline = time.monotonic() + PATIENCE
        while self.process.poll() is None:
            GLib.MainContext.default().iteration(False)
            if time.monotonic() > deadline:
                raise AssertionError("the program did not exit")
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


def artifact_path(name):
    """Where a picture named `name` is kept for a reviewer: in TESSALINE_TEST_ARTIFACT_DIR, with
    nothing left there by an earlier run."""
    folder = os.environ["TESSALINE_TEST_ARTIFACT_DIR"]
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    if os.path.exists(path):
        os.remove(path)  # a picture left by an earlier run proves nothing
    return path


def panel_info():
    """What xwininfo tells of the panel window, or None before it exists."""
    result = subprocess.run(["xwininfo", "-name", "Tessaline"], capture_output=True, text=True)
    return result.stdout if result.returncode == 0 else None


def window_id():
    """The panel window's X id, as xwininfo prints it (0x...)."""
    info = panel_info()
    if info is None:
        raise AssertionError("the panel window does not exist")
    return re.search(r"Window id: (0x[0-9a-f]+)", info).group(1)


def window_state():
    """The panel window as X sees it: (mapped, x, y, width, height), or None before it exists."""
    info = panel_info()
    if info is None:
        return None

    def number(label):
        return int(re.search(label + r":\s+(-?\d+)", info).group(1))

    mapped = "IsViewable" in info
    return (mapped, number("Absolute upper-left X"), number("Absolute upper-left Y"),
            number("Width"), number("Height"))


def matches(state, expected):
    """A None in `expected` stands for any value at that place."""
    return state is not None and len(state) == len(expected) and all(
        want is None or got == want for got, want in zip(state, expected))


def wait_for_window(expected, what):
    deadline = time.monotonic() + PATIENCE
    while True:
        state = window_state()
        if (expected is False and (state is None or not state[0])) or (
                expected is not False and matches(state, expected)):
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: the panel is {state}, expected {expected}")
        GLib.MainContext.default().iteration(False)
        time.sleep(0.05)


class ItemClient:
    """Talks to the status item at bus name `item`."""

    def __init__(self, bus, item):
        self.bus = bus
        self.item = item

    def item_call(self, interface, method, signature, args):
        return self.bus.call_sync(self.item, ITEM_PATH, interface, method,
                                  GLib.Variant(signature, args) if signature else None, None,
                                  Gio.DBusCallFlags.NONE, CALL_PATIENCE_MS, None).unpack()

    def properties(self):
        return self.item_call("org.freedesktop.DBus.Properties", "GetAll", "(s)",
                              (ITEM_INTERFACE,))[0]

    def menu(self):
        """The menu's entries: (id, label, visible, enabled, separator)."""
        path = self.properties()["Menu"]
        revision, (root_id, root_props, children) = self.bus.call_sync(
            self.item, path, "com.canonical.dbusmenu", "GetLayout",
            GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, CALL_PATIENCE_MS,
            None).unpack()
        entries = []
        for child_id, props, _ in children:
            entries.append((child_id, props.get("label", ""), props.get("visible", True),
                            props.get("enabled", True), props.get("type") == "separator"))
        return path, entries

    def menu_text_direction(self):
        """The direction the menu's server announces: "ltr" or "rtl"."""
        path = self.properties()["Menu"]
        return self.bus.call_sync(
            self.item, path, "org.freedesktop.DBus.Properties", "Get",
            GLib.Variant("(ss)", ("com.canonical.dbusmenu", "TextDirection")), None,
            Gio.DBusCallFlags.NONE, CALL_PATIENCE_MS, None).unpack()[0]

    def click_menu(self, label):
        path, entries = self.menu()
        entry_id = next(entry[0] for entry in entries if entry[1] == label)
        self.bus.call_sync(self.item, path, "com.canonical.dbusmenu", "Event",
                           GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0), 0)),
                           None, Gio.DBusCallFlags.NONE, CALL_PATIENCE_MS, None)

    def activate(self, x, y):
        self.item_call(ITEM_INTERFACE, "Activate", "(ii)", (x, y))
