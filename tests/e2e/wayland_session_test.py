#!/usr/bin/python3
"""Desktop test of the real application on a Wayland session.

Runs under `own_session.py --` with the tessaline executable of a test build as the first
argument. The compositor is sway, headless (no screen, no input devices, drawn in software), with
waybar at the top or the bottom of a 1920 x 1080 output and without XWayland, so the application
has no X11 display to fall back on; or mutter, or KWin, each headless with XWayland. sway refuses
to run as root: when the test runs as root it creates an unprivileged user for the run and
removes it afterwards. This script is the tray (see tray_watcher.py), wtype (sway) and xdotool
(XWayland) lend a keyboard. The application's page reports through the test builds' page script;
grim and import take the pictures, kept in the folder named by TESSALINE_TEST_ARTIFACT_DIR. Exits
with SKIP_STATUS when a case's compositor or tools are not installed.
"""

import glob
import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

from app_tray_test import TASKBAR, TASKBAR_HEIGHT, keep_window_picture
from tray_watcher import (Gio, GLib, ItemClient, Program, Watcher, artifact_path, pump,
                          wait_for_window, window_state)

APP = None
SKIP_STATUS = 77
WIDTH, HEIGHT = 1920, 1080
# The panel's width, its distance from the top of the free area, and the rounding of its corners.
PANEL_WIDTH, TOP_MARGIN, CORNER = 360, 6, 14
# The width of waybar at a side of the output.
SIDE_BAR_WIDTH = 56
# The user that runs sway when the test runs as root, one per run of the script.
USER = f"tessaline-wl-{os.getpid()}"

# The page scripts' helpers: the page shown (or hidden), a thing found, two frames drawn.
PAGE_HELPERS = r"""
const shown = (visible) => new Promise((resolve) => {
  const check = () => {
    if ((document.visibilityState === 'visible') === visible) {
      document.removeEventListener('visibilitychange', check);
      resolve();
    }
  };
  document.addEventListener('visibilitychange', check);
  check();
});
const until = (find) => new Promise((resolve) => {
  const look = () => { const found = find(); if (found) resolve(found); else requestAnimationFrame(look); };
  look();
});
const frames = () => new Promise((resolve) =>
  requestAnimationFrame(() => requestAnimationFrame(resolve)));
"""
# Waits for the page to be shown by a click and to have the keyboard, and reports; once it has
# been hidden and shown again it grows as a long page does (its open dialog gets a tall content,
# which the page measures and asks the panel for); then reports the height the panel gave it.
PAGE_SCRIPT = PAGE_HELPERS + r"""
report('ready');
await shown(true);
const dialog = await until(() => document.querySelector('dialog[open]'));
await until(() => document.hasFocus());
report({shown: window.innerHeight});
await shown(false);
await shown(true);
const tall = document.createElement('div');
tall.style.height = '2400px';
dialog.append(tall);
await until(() => window.innerHeight > 1000);
await frames();
report({grown: window.innerHeight});
"""


def framed_window(x, y, height, area=(0, 0, WIDTH, HEIGHT)):
    """The panel's window as a compositing X11 desktop has it, for a panel at (x, y) of
    `height` (None: not checked): the panel with room for its shadow on each side, 20 points or
    as far as the work area `area` reaches."""
    def room(distance):
        return min(20, max(0, distance))
    left, top, right = room(x - area[0]), room(y - area[1]), room(area[2] - x - PANEL_WIDTH)
    full_height = None if height is None else height + top + room(area[3] - y - height)
    return (True, x - left, y - top, PANEL_WIDTH + left + right, full_height)


class Picture:
    """An RGB picture read through ImageMagick, of an output with `scale` device pixels to the
    point, looked at in points."""

    def __init__(self, path, scale=1):
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                              text=True, check=True).stdout.split()
        self.scale = scale
        self.pixel_width = int(size[0])
        self.width, self.height = int(size[0]) // scale, int(size[1]) // scale
        self.pixels = subprocess.run(["convert", path, "-depth", "8", "rgb:-"],
                                     capture_output=True, check=True).stdout

    def at(self, x, y):
        """The colour of the device pixel at the top-left of the point (x, y)."""
        offset = 3 * (y * self.scale * self.pixel_width + x * self.scale)
        return tuple(self.pixels[offset:offset + 3])

    def lit(self, x, y):
        """Whether the page is painted at (x, y): sway's desktop is (63, 63, 63), the panel's
        shadow darker than it, and the page (even dimmed behind a dialog) lighter."""
        return min(self.at(x, y)) > 90

    def panel(self, area):
        """The rectangle the page paints within `area` (the part of the screen the bars leave),
        as (left, top, right, bottom), right and bottom exclusive; None when nothing there is
        painted by the page."""
        left, top, right, bottom = area
        rows = [y for y in range(top, bottom)
                if any(self.lit(x, y) for x in range((left + right) // 2, right, 4))]
        if not rows:
            return None
        middle = rows[len(rows) // 2]
        columns = [x for x in range(left, right) if self.lit(x, middle)]
        return columns[0], rows[0], columns[-1] + 1, rows[-1] + 1


    def painted(self, rect):
        """Whether the page has painted inside the panel at `rect`, which is a plain background
        until it has."""
        left, top, right, bottom = rect
        middle = (left + right) // 2
        return len({self.at(middle, y) for y in range(top, bottom)}) > 4


class HeadlessSway:
    """sway on a headless output with waybar at one of its edges, run by an unprivileged user,
    with `gaps inner` of `gaps` points when given. Its clean-up is registered with `add_cleanup`
    before anything is made, so that a sway that fails to start leaves neither its user nor its
    folder behind."""

    def __init__(self, scale, bar, add_cleanup, backends="headless", gaps=0):
        self.scale = scale
        self.gaps = gaps
        self.process = None
        self.created_user = False
        self.folder = tempfile.mkdtemp(prefix="tessaline-sway-")
        add_cleanup(self.close)
        os.chmod(self.folder, 0o755)
        self.runtime = os.path.join(self.folder, "run")
        os.mkdir(self.runtime, 0o700)
        command = ["sway", "-c", self._write_config(bar)]
        if os.getuid() == 0:
            subprocess.run(["useradd", "--system", "--no-create-home", "--shell",
                            "/usr/sbin/nologin", USER], check=True)
            self.created_user = True
            entry = pwd.getpwnam(USER)
            os.chown(self.runtime, entry.pw_uid, entry.pw_gid)
            command = ["runuser", "-u", USER, "--"] + command
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": self.runtime,
               "WLR_BACKENDS": backends, "WLR_LIBINPUT_NO_DEVICES": "1",
               "WLR_RENDERER": "pixman"}
        self.log = open(os.path.join(self.folder, "sway.log"), "w")
        self.process = subprocess.Popen(command, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT, cwd=self.folder)
        pump(lambda: self._sockets() is not None and self.free_area() is not None,
             "sway and its bar")

    def _write_config(self, bar):
        waybar = os.path.join(self.folder, "waybar.json")
        thickness = {"height": 30} if bar in ("top", "bottom") else {"width": SIDE_BAR_WIDTH}
        with open(waybar, "w") as config:
            json.dump({"position": bar, **thickness, "modules-left": [],
                       "modules-center": [], "modules-right": ["clock"]}, config)
        path = os.path.join(self.folder, "config")
        with open(path, "w") as config:
            config.write(f"xwayland disable\n"
                         f"output HEADLESS-1 resolution {WIDTH * self.scale}x"
                         f"{HEIGHT * self.scale} position 0 0 scale {self.scale}\n"
                         + (f"gaps inner {self.gaps}\n" if self.gaps else "") +
                         f"exec waybar -c {waybar}\n")
        for name in (waybar, path):
            os.chmod(name, 0o644)
        return path

    def _sockets(self):
        if self.process.poll() is not None:
            raise AssertionError("sway ended: " + open(self.log.name).read()[-2000:])
        displays = [path for path in glob.glob(os.path.join(self.runtime, "wayland-*"))
                    if not path.endswith(".lock")]
        ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        return (displays[0], ipc[0]) if displays and ipc else None

    @property
    def display(self):
        return self._sockets()[0]

    @property
    def ipc(self):
        return self._sockets()[1]

    def swaymsg(self, kind):
        result = subprocess.run(["swaymsg", "-s", self.ipc, "-r", "-t", kind],
                                capture_output=True, text=True)
        return json.loads(result.stdout) if result.returncode == 0 else None

    def workspace_area(self):
        """The rectangle sway reports for the workspace, as (left, top, right, bottom): what the
        bar leaves free, less the gaps; None before sway answers."""
        workspaces = self.swaymsg("get_workspaces")
        if not workspaces:
            return None
        rect = workspaces[0]["rect"]
        return rect["x"], rect["y"], rect["x"] + rect["width"], rect["y"] + rect["height"]

    def free_area(self):
        """What the bar leaves free of the output, as (left, top, right, bottom), once the bar
        has taken its zone: the workspace's rectangle with the gaps this sway was given."""
        rect = self.workspace_area()
        if rect is None:
            return None
        g = self.gaps
        free = (rect[0] - g, rect[1] - g, rect[2] + g, rect[3] + g)
        return None if free == (0, 0, WIDTH, HEIGHT) else free  # else the bar is not there yet

    def picture(self, name):
        path = artifact_path(name)
        subprocess.run(["grim", path], env={**os.environ, "WAYLAND_DISPLAY": self.display},
                       check=True, timeout=60)
        return Picture(path, self.scale)

    def close(self):
        if self.process is not None:
            self.process.terminate()
            self.process.wait(timeout=30)
            self.log.close()
        if self.created_user:
            # waybar ends when sway's display goes, but may not have yet: until then the user
            # cannot be removed.
            pump(lambda: subprocess.run(["userdel", USER], capture_output=True).returncode == 0,
                 "the test user to be removed")
        shutil.rmtree(self.folder, ignore_errors=True)


class HeadlessMutter:
    """GNOME's compositor on a headless virtual monitor, with XWayland."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="tessaline-mutter-")
        self.runtime = os.path.join(self.folder, "run")
        os.mkdir(self.runtime, 0o700)
        self.log = open(os.path.join(self.folder, "mutter.log"), "w")
        self.process = subprocess.Popen(
            ["mutter", "--headless", "--wayland", "--virtual-monitor", f"{WIDTH}x{HEIGHT}"],
            env={**os.environ, "XDG_RUNTIME_DIR": self.runtime}, stdout=self.log,
            stderr=subprocess.STDOUT)
        pump(lambda: self._x11() is not None, "mutter and XWayland")
        self.display = os.path.join(self.runtime, "wayland-0")
        self.x11_display, self.x11_authority = self._x11()

    def _x11(self):
        if self.process.poll() is not None:
            raise AssertionError("mutter ended: " + open(self.log.name).read()[-2000:])
        found = re.search(r"Using public X11 display (:\d+)", open(self.log.name).read())
        authority = glob.glob(os.path.join(self.runtime, ".mutter-Xwaylandauth.*"))
        return (found.group(1), authority[0]) if found and authority else None

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def start_desktop_portal(folder):
    """Starts the session's desktop portal with no desktop backend, and waits until it is on the
    bus. GTK's application start asks for the portal and waits while the bus starts it. With
    the backends installed, the portal would try KDE's for each of its interfaces, and KDE's,
    with no display for the bus's services, fails each time: on a loaded machine that takes
    longer than the bus allows (25 s), so the application started only when the bus gave up,
    competing with the failing backends for the machine. Without backends the portal offers no
    shortcuts, as GNOME 43's does not; it reads them from `folder`, left empty."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "UpdateActivationEnvironment",
                  GLib.Variant("(a{ss})", ({"XDG_DESKTOP_PORTAL_DIR": folder},)), None,
                  Gio.DBusCallFlags.NONE, -1, None)
    name = "org.freedesktop.portal.Desktop"
    failed = []

    def on_started(source, result):
        try:
            source.call_finish(result)
        except GLib.Error as error:
            failed.append(error.message)

    def owned():
        return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameHasOwner", GLib.Variant("(s)", (name,)),
                             GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, -1,
                             None).unpack()[0]

    bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "StartServiceByName", GLib.Variant("(su)", (name, 0)), None,
             Gio.DBusCallFlags.NONE, -1, None, on_started)
    # A portal that is not installed or cannot start: the application does not wait for it.
    pump(lambda: failed or owned(), "the desktop portal to start")


class HeadlessKWin:
    """KWin on a virtual output with XWayland. Debian's kwin_wayland carries a file capability
    that a container may not grant, so a copy of it without the capability runs. Plasma's
    taskbar, 44 points at the bottom, is stood in for by an X11 dock that reserves that strip
    (KWin publishes the work area it leaves on XWayland, as it does for Plasma's panel)."""

    def __init__(self, add_cleanup):
        self.process = None
        self.dock = None
        self.folder = tempfile.mkdtemp(prefix="tessaline-kwin-")
        add_cleanup(self.close)
        self.runtime = os.path.join(self.folder, "run")
        os.mkdir(self.runtime, 0o700)
        kwin = shutil.copy(shutil.which("kwin_wayland"), self.folder)  # without capabilities
        self.log = open(os.path.join(self.folder, "kwin.log"), "w")
        self.process = subprocess.Popen(
            [kwin, "--virtual", "--xwayland", "--width", str(WIDTH), "--height", str(HEIGHT),
             "--socket", "wayland-kwin"],
            # Pictures of the screen through KWin's own screenshot interface, which asks no one,
            # and a pointer through its fake input, which it then offers to any client. Its
            # settings go to the run's folder, not to the user's.
            env={**os.environ, "HOME": self.folder, "XDG_RUNTIME_DIR": self.runtime,
                 "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1",
                 "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1"},
            stdout=self.log, stderr=subprocess.STDOUT)
        pump(lambda: self._x11() is not None, "KWin and XWayland")
        self.display = os.path.join(self.runtime, "wayland-kwin")
        self.x11_display = self._x11()
        env = {**os.environ, "DISPLAY": self.x11_display, "GDK_BACKEND": "x11"}
        self.dock = subprocess.Popen(["/usr/bin/python3", "-c", TASKBAR], env=env)
        pump(lambda: self.work_area() == (0, 0, WIDTH, HEIGHT - TASKBAR_HEIGHT),
             "the taskbar's work area")

    def _x11(self):
        """The display of the XWayland that KWin started, once it answers: the one whose lock
        KWin holds."""
        if self.process.poll() is not None:
            raise AssertionError("KWin ended: " + open(self.log.name).read()[-2000:])
        for lock in glob.glob("/tmp/.X*-lock"):
            try:
                with open(lock) as text:
                    pid = int(text.read().strip())
            except (OSError, ValueError):
                continue
            display = ":" + os.path.basename(lock)[2:-len("-lock")]
            if pid == self.process.pid and subprocess.run(
                    ["xprop", "-display", display, "-root", "_NET_SUPPORTING_WM_CHECK"],
                    capture_output=True, text=True).stdout.count("window id"):
                return display
        return None

    def picture(self, name):
        """A picture of the whole screen, as KWin draws it."""
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        reading, writing = os.pipe()
        data = bytearray()

        def read():
            with os.fdopen(reading, "rb") as pipe:
                data.extend(pipe.read())

        reader = threading.Thread(target=read)
        reader.start()
        sent = Gio.UnixFDList.new()
        sent.append(writing)  # a copy, closed with the list
        os.close(writing)
        try:
            reply, _ = bus.call_with_unix_fd_list_sync(
                "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                "CaptureArea", GLib.Variant("(iiuua{sv}h)", (0, 0, WIDTH, HEIGHT, {}, 0)),
                GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 60000, sent, None)
        finally:
            del sent  # the pipe ends once KWin has written
            reader.join(timeout=60)
        image = reply.unpack()[0]
        if image.get("format") != 6:  # 32-bit, premultiplied: B, G, R, A in memory
            raise AssertionError(f"an unexpected picture from KWin: {image}")
        path = artifact_path(name)
        subprocess.run(["convert", "-size", f"{image['width']}x{image['height']}", "-depth", "8",
                        "bgra:-", "png:" + path], input=bytes(data), check=True, timeout=60)
        return Picture(path)

    def move_taskbar_to_the_left(self):
        """The taskbar leaves the bottom edge for the left one, as wide as it was high, as
        Plasma's does when the user drags it there."""
        x11 = {**os.environ, "DISPLAY": self.x11_display}
        dock = subprocess.run(["xdotool", "search", "--name", "^taskbar$"], env=x11,
                              capture_output=True, text=True, check=True,
                              timeout=60).stdout.split()[0]
        strut = f"{TASKBAR_HEIGHT},0,0,0,0,{HEIGHT - 1},0,0,0,0,0,0"
        subprocess.run(["xprop", "-id", dock, "-f", "_NET_WM_STRUT_PARTIAL", "32c", "-set",
                        "_NET_WM_STRUT_PARTIAL", strut], env=x11, check=True, timeout=60)
        subprocess.run(["xdotool", "windowsize", dock, str(TASKBAR_HEIGHT), str(HEIGHT),
                        "windowmove", dock, "0", "0"], env=x11, check=True, timeout=60)
        pump(lambda: self.work_area() == (TASKBAR_HEIGHT, 0, WIDTH - TASKBAR_HEIGHT, HEIGHT),
             "the work area of the taskbar at the left")

    def work_area(self):
        result = subprocess.run(["xprop", "-display", self.x11_display, "-root", "_NET_WORKAREA"],
                                capture_output=True, text=True)
        values = re.findall(r"\d+", result.stdout.partition("=")[2])
        return tuple(int(value) for value in values[:4]) if len(values) >= 4 else None

    def close(self):
        for process in (self.dock, self.process):
            if process is not None:
                process.terminate()
                process.wait(timeout=30)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class WaylandCase(unittest.TestCase):
    """The real application with a fresh HOME on the compositor that start_session() starts, its
    item registered with the test tray; started with `page_script` (None: the case starts it)."""

    page_script = PAGE_SCRIPT

    def start_session(self):
        """Starts the compositor; returns the variables that lead the application to it."""
        raise NotImplementedError

    def setUp(self):
        self.variables = self.start_session()
        self.home = tempfile.TemporaryDirectory()
        self.addCleanup(self.home.cleanup)
        os.mkdir(os.path.join(self.home.name, "run"), 0o700)
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.watcher = Watcher(self.bus)
        self.addCleanup(self.watcher.close)
        if self.page_script:
            self.start_app(self.page_script)

    def start_app(self, page_script):
        """Starts the application in the case's HOME, once the one before has quit."""
        env = {key: value for key, value in os.environ.items()
               if not key.startswith("XDG_") and key not in ("HOME", "DISPLAY", "GDK_BACKEND")}
        env.update(HOME=self.home.name, XDG_RUNTIME_DIR=os.path.join(self.home.name, "run"),
                   TESSALINE_TEST_PAGE_SCRIPT=page_script, **self.variables)
        self.app_env = env
        self.watcher.items.clear()
        self.app = Program([APP], env, ready_event=None)
        self.addCleanup(self.app.close)
        self.addCleanup(self.app.process.terminate)  # a failed case leaves it running
        pump(lambda: self.watcher.items, "the item to register")
        self.client = ItemClient(self.bus, self.watcher.items[0])
        self.assertEqual(self.app.next_report(), "ready")

    def start_again(self):
        """A second start, as a desktop key bound to `tessaline` makes one: it opens the
        running application's panel and ends."""
        second = subprocess.run([APP], env=self.app_env, capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr)

    def quit_app(self):
        self.client.click_menu("Quit Tessaline")
        self.assertEqual(self.app.exit_status(), 0)


class XWaylandPanel(WaylandCase):
    """The application on mutter, which offers no layer-shell but XWayland, whose window
    positions it honours: the panel is an X11 window placed beside the tray icon and kept on
    the screen."""

    def start_session(self):
        mutter = HeadlessMutter()
        self.addCleanup(mutter.close)
        # The test's own X11 tools look at XWayland.
        os.environ.update(DISPLAY=mutter.x11_display, XAUTHORITY=mutter.x11_authority)
        portals = os.path.join(mutter.folder, "portals")
        os.mkdir(portals)
        start_desktop_portal(portals)
        return {"WAYLAND_DISPLAY": mutter.display, "DISPLAY": mutter.x11_display,
                "XAUTHORITY": mutter.x11_authority}

    def next_report(self, what):
        """The page's next report; when none comes, the failure tells where the panel is and
        whether the application still runs."""
        try:
            return self.app.next_report()
        except AssertionError as error:
            status = self.app.process.poll()
            running = "runs" if status is None else f"ended with status {status}"
            raise AssertionError(f"{error} {what}: the panel is {window_state()}, the "
                                 f"application {running}") from None

    def test_panel_opens_at_the_tray_and_only_by_points_on_screen(self):
        def panel_at(x, y, height=None):
            return framed_window(x, y, height)  # mutter composites

        # A point at the left end of a top bar: X11 points are the screen's, the panel opens
        # at the left.
        self.client.activate(40, 12)
        wait_for_window(panel_at(0, TOP_MARGIN), "after a click at (40, 12)")
        self.assertIn("shown", self.next_report("after a click at (40, 12)"))
        keep_window_picture("xwayland-panel.png")
        self.client.activate(40, 12)
        wait_for_window(False, "after the second click")

        # A point in a top bar: below it, centred on the icon. The page, shown again, grows
        # taller than the screen: the panel stays on it.
        self.client.activate(1500, 12)
        grown = self.next_report("after a click at (1500, 12)")["grown"]
        self.assertEqual(grown, HEIGHT - TOP_MARGIN)
        wait_for_window(panel_at(1500 - PANEL_WIDTH // 2, TOP_MARGIN, grown),
                        "after a click at (1500, 12)")
        self.client.activate(1500, 12)
        wait_for_window(False, "after the fourth click")

        # A point off the screen: the last point on it.
        self.client.activate(WIDTH + 3000, 12)
        wait_for_window(panel_at(1500 - PANEL_WIDTH // 2, TOP_MARGIN), "after a click off screen")

        self.client.click_menu("Quit Tessaline")
        self.assertEqual(self.app.exit_status(), 0)


class SwayCase(WaylandCase):
    """The application on sway without XWayland, with waybar at the edge `bar`."""

    scale = 1  # device pixels to the point on the output
    gaps = 0  # sway's `gaps inner`

    def start_session(self):
        self.sway = HeadlessSway(self.scale, self.bar, self.addCleanup, gaps=self.gaps)
        return {"WAYLAND_DISPLAY": self.sway.display, "SWAYSOCK": self.sway.ipc}

    def wait_for_panel(self, name, condition, area=None):
        """Takes pictures until the panel in one, looked for in `area` (by default what the bar
        leaves free), satisfies condition(rect) and shows the page; keeps that one."""
        found = {}
        area = area or self.sway.free_area()

        def look():
            found["picture"] = self.sway.picture(name)
            found["rect"] = found["picture"].panel(area)
            rect = found["rect"]
            return rect is not None and condition(rect) and found["picture"].painted(rect)

        pump(look, f"the panel in {name}")
        return found["picture"], found["rect"]

    def assert_corners_cut_round(self, picture, rect):
        """The panel's four corners are on screen: each is cut round, the edges beside it not."""
        left, top, right, bottom = rect
        for x, y, inward in ((left, top, 1), (right - 1, top, -1), (left, bottom - 1, 1),
                             (right - 1, bottom - 1, -1)):
            self.assertFalse(picture.lit(x, y), f"corner at {x},{y}")
            self.assertTrue(picture.lit(x + inward * CORNER, y), f"edge beside {x},{y}")



class NativeWaylandPanel(SwayCase):
    """waybar at the top: the application starts on the Wayland display itself, and its panel is
    a layer surface at the top-right corner below the bar that takes the keys when shown and
    hides when it loses them."""

    bar = "top"
    pictures = "wayland-panel"

    def test_starts_natively_and_opens_the_panel_below_the_bar_in_the_tray_corner(self):
        client = self.client
        free_area = self.sway.free_area()
        free_left, free_top, free_right, free_bottom = free_area

        # A keyboard (a virtual one: the headless seat has none of its own) for as long as it
        # waits before typing.
        keyboard = subprocess.Popen(["wtype", "-s", "600000", "x"],
                                    env={**os.environ, "WAYLAND_DISPLAY": self.sway.display})
        self.addCleanup(keyboard.wait)
        self.addCleanup(keyboard.kill)

        # waybar's click: a point inside its icon, not on the screen. The panel goes to the
        # top-right corner, not to the top-left one, and takes the keys.
        client.activate(11, 14)
        self.assertIn("shown", self.app.next_report())
        picture, rect = self.wait_for_panel(
            self.pictures + ".png", lambda rect: rect[2] == free_right)
        self.assertEqual(rect[:3], (free_right - PANEL_WIDTH, free_top + TOP_MARGIN, free_right))
        self.assert_corners_cut_round(picture, rect)

        # The keys go elsewhere (here: the keyboard goes away): the panel hides.
        keyboard.kill()
        pump(lambda: self.sway.picture(self.pictures + "-hidden.png").panel(free_area) is None,
             "the panel to hide")

        # Shown again from the menu, the page grows taller than the screen: the panel keeps
        # below the bar and within the output.
        client.click_menu("Open Tessaline")
        grown = self.app.next_report()["grown"]
        self.assertEqual(grown, free_bottom - free_top - TOP_MARGIN)
        picture, rect = self.wait_for_panel(
            self.pictures + "-tall.png", lambda rect: rect[3] - rect[1] == grown)
        self.assertEqual(rect, (free_right - PANEL_WIDTH, free_top + TOP_MARGIN, free_right,
                                free_bottom))
        self.assert_corners_cut_round(picture, rect)
        self.quit_app()


class NativeWaylandPanelAtScaleTwo(NativeWaylandPanel):
    """The same on an output with two device pixels to the point: placed in points all the same
    (and drawn at the output's own scale, as native Wayland windows are)."""

    scale = 2
    pictures = "wayland-panel-scale-2"


# Agrees to the terms, as a user does on the first start.
AGREE_SCRIPT = r"""
const until = (find) => new Promise((resolve) => {
  const look = () => { const found = find(); if (found) resolve(found); else requestAnimationFrame(look); };
  look();
});
report('ready');
(await until(() => document.querySelector('dialog.consent-dialog[open] input[type=checkbox]'))).click();
(await until(() => [...document.querySelectorAll('button')].find(
  (b) => !b.disabled && b.textContent.trim() === 'Agree and continue'))).click();
await until(() => !document.querySelector('dialog.consent-dialog[open]'));
report('agreed');
"""
# Only says when the page runs.
READY_SCRIPT = "report('ready');"


class NativeWaylandPanelAtABottomBar(SwayCase):
    """waybar at the bottom, whose clicks tell nothing of where its icon is: the panel opens in
    the bottom-right corner above the bar, 360 points wide on the first start and on the next,
    once the terms are agreed to."""

    bar = "bottom"
    pictures = "wayland-panel-bottom-bar"
    page_script = None

    def test_opens_above_the_bar_in_the_right_corner_and_as_wide_after_a_restart(self):
        free_left, free_top, free_right, free_bottom = self.sway.free_area()
        self.assertEqual((free_top, free_right), (0, WIDTH))
        self.assertLess(free_bottom, HEIGHT)
        for start, script in (("first", AGREE_SCRIPT), ("next", READY_SCRIPT)):
            self.start_app(script)
            self.client.activate(11, 15)
            if start == "first":
                self.assertEqual(self.app.next_report(), "agreed")
            _, rect = self.wait_for_panel(f"{self.pictures}-{start}-start.png",
                                          lambda rect: rect[3] == free_bottom)
            self.assertEqual((rect[0], rect[2], rect[3]),
                             (free_right - PANEL_WIDTH, free_right, free_bottom), start)
            self.quit_app()


# Reports when the page is shown; once it has been hidden and shown again it grows taller than
# the screen, as NativeWaylandPanel's page does, and reports the height the panel gave it.
SHOWN_AND_GROWN_SCRIPT = PAGE_HELPERS + r"""
report('ready');
await shown(true);
report({shown: window.innerHeight});
await shown(false);
await shown(true);
const tall = document.createElement('div');
tall.style.height = '2400px';
(document.querySelector('dialog[open]') || document.body).append(tall);
await until(() => window.innerHeight > 1000);
await frames();
report({grown: window.innerHeight});
"""


class NativeWaylandPanelWithGaps(SwayCase):
    """sway with `gaps inner 10`, which it counts into the workspace's rectangle on every side,
    and waybar at the bottom: the gaps are no bar, the panel opens whole in the bottom-right
    corner above the bar, and grown taller than the screen it keeps between the screen's top
    and the bar."""

    bar = "bottom"
    gaps = 10
    page_script = SHOWN_AND_GROWN_SCRIPT

    def test_opens_above_the_bar_in_the_right_corner_despite_the_gaps(self):
        free_left, free_top, free_right, free_bottom = self.sway.free_area()
        self.assertEqual((free_left, free_top, free_right), (0, 0, WIDTH))
        self.assertLess(free_bottom, HEIGHT)
        # sway counts the gaps in on every side: the top is no longer the screen's.
        self.assertEqual(self.sway.workspace_area(),
                         (self.gaps, self.gaps, WIDTH - self.gaps, free_bottom - self.gaps))

        self.client.activate(11, 15)
        self.assertIn("shown", self.app.next_report())
        picture, rect = self.wait_for_panel(
            "wayland-panel-gaps-bottom-bar.png", lambda rect: rect[3] == free_bottom)
        self.assertEqual((rect[0], rect[2], rect[3]),
                         (free_right - PANEL_WIDTH, free_right, free_bottom))
        self.assert_corners_cut_round(picture, rect)

        self.client.activate(11, 15)
        pump(lambda: self.sway.picture("wayland-panel-gaps-hidden.png").panel(
            self.sway.free_area()) is None, "the panel to hide")
        self.client.activate(11, 15)
        grown = self.app.next_report()["grown"]
        self.assertEqual(grown, free_bottom - free_top - TOP_MARGIN)
        picture, rect = self.wait_for_panel(
            "wayland-panel-gaps-tall.png", lambda rect: rect[3] - rect[1] == grown)
        self.assertEqual(rect, (free_right - PANEL_WIDTH, free_top + TOP_MARGIN, free_right,
                                free_bottom))
        self.assert_corners_cut_round(picture, rect)
        self.quit_app()


class NativeWaylandPanelBesideALeftBar(SwayCase):
    """waybar at the left, whose clicks tell nothing of where its icon is: the panel opens at
    the bar's foot, flush beside it, not across the screen from it."""

    bar = "left"
    page_script = SHOWN_AND_GROWN_SCRIPT

    def test_opens_beside_the_bar(self):
        free_left, free_top, free_right, free_bottom = self.sway.free_area()
        self.assertEqual((free_left, free_top, free_right, free_bottom),
                         (SIDE_BAR_WIDTH, 0, WIDTH, HEIGHT))
        self.client.activate(16, 9)
        self.assertIn("shown", self.app.next_report())
        # Looked for beside the bar: a panel across the screen from it is not there.
        beside = (free_left, free_top, free_left + PANEL_WIDTH + 40, free_bottom)
        picture, rect = self.wait_for_panel(
            "wayland-panel-left-bar.png", lambda rect: rect[3] == free_bottom, beside)
        self.assertEqual((rect[0], rect[2], rect[3]),
                         (free_left, free_left + PANEL_WIDTH, free_bottom))
        self.assert_corners_cut_round(picture, rect)
        self.quit_app()


class FailedSwayStart(unittest.TestCase):
    """A sway that cannot start leaves no test user behind, so the next run can make it."""

    def test_the_user_goes_with_a_failed_sway(self):
        with self.assertRaisesRegex(AssertionError, "sway ended"):
            HeadlessSway(1, "top", self.addCleanup, backends="no-such-backend")
        self.doCleanups()
        with self.assertRaises(KeyError):
            pwd.getpwnam(USER)


# Reports each time the page is shown with the keyboard focus, and every key typed into it.
KEY_SCRIPT = r"""
let told = false;
const tell = () => {
  const focused = document.visibilityState === 'visible' && document.hasFocus();
  if (focused && !told) report('focused');
  told = focused;
};
for (const name of ['focus', 'blur']) window.addEventListener(name, tell);
document.addEventListener('visibilitychange', tell);
document.addEventListener('keydown', (event) => report({key: event.key}));
report('ready');
tell();
await new Promise(() => {});  // the script goes on listening
"""


class KWinCase(WaylandCase):
    """The application on KWin with its taskbar at the bottom."""

    page_script = KEY_SCRIPT

    def start_session(self):
        kwin = self.kwin = HeadlessKWin(self.addCleanup)
        os.environ["DISPLAY"] = kwin.x11_display  # the test's own X11 tools look at XWayland
        return {"WAYLAND_DISPLAY": kwin.display, "DISPLAY": kwin.x11_display}


class KWinPanel(KWinCase):
    """KWin 5.27, whose layer-shell (version 3) cannot give a layer surface the keys on demand
    and does not know Plasma's taskbar: the application takes XWayland, where the panel opens
    beside the icon inside the work area, takes typed keys, and hides on a second click or when
    another window takes the focus."""

    def test_panel_opens_beside_the_icon_in_the_work_area_and_takes_keys(self):
        # Plasma's click on its tray icon near the clock, in screen points: the panel sits
        # above the taskbar, centred on the icon and kept inside the work area.
        self.client.activate(1703, 1058)
        x, y = 1703 - PANEL_WIDTH // 2, HEIGHT - TASKBAR_HEIGHT - 440
        wait_for_window(framed_window(x, y, 440, (0, 0, WIDTH, HEIGHT - TASKBAR_HEIGHT)),
                        "after a click at (1703, 1058)")
        self.assertEqual(self.app.next_report(), "focused")
        subprocess.run(["xdotool", "type", "--delay", "0", "k"], check=True, timeout=60)
        self.assertEqual(self.app.next_report(), {"key": "k"})
        # The screen, once the page has painted (a plain background until then).
        pump(lambda: self.kwin.picture("kwin-panel.png").painted(
            (x, HEIGHT - TASKBAR_HEIGHT - 300, x + PANEL_WIDTH, HEIGHT - TASKBAR_HEIGHT)),
            "the page painted in the panel")

        # A second click on the icon hides it; another window taking the focus does too.
        self.client.activate(1703, 1058)
        wait_for_window(False, "after the second click")
        self.client.activate(1703, 1058)
        self.assertEqual(self.app.next_report(), "focused")
        subprocess.run(["xdotool", "search", "--name", "another window", "windowactivate"],
                       check=True, timeout=60)
        wait_for_window(False, "after another window took the focus")
        self.quit_app()


class KWinPanelWidth(KWinCase):
    """KWin keeps a window's visible part as it was when the window's frame extents change: the
    panel's room for its shadow, which differs between the screen's corner and a place beside
    the icon and follows the taskbar's edge, must not carry over from one opening to the next.
    """

    def wait_for_panel_at(self, x, area, picture, what):
        """Waits for the panel at `x`, 360 points wide with the room for its shadow that place
        gives it, flush with the bottom of the work area `area`, and for the page painted in it
        (the picture kept as `picture`); by then the window manager has taken the window's frame
        extents, and the window must still be as it was."""
        _, left, _, width, _ = framed_window(x, area[1] + 100, None, area)
        wait_for_window((True, left, None, width, None), what)
        pump(lambda: self.kwin.picture(picture).painted(
            (x, area[3] - 200, x + PANEL_WIDTH, area[3])), f"the page painted {what}")
        state = window_state()
        self.assertEqual((state[1], state[3], state[2] + state[4]), (left, width, area[3]),
                         f"{what}: the window is {state}")

    def test_panel_is_as_wide_at_every_opening(self):
        # A second start opens the panel at the corner above the taskbar, flush with the
        # screen's right-hand edge.
        area = (0, 0, WIDTH, HEIGHT - TASKBAR_HEIGHT)
        self.start_again()
        self.wait_for_panel_at(WIDTH - PANEL_WIDTH, area, "kwin-panel-corner.png",
                               "after a second start")
        self.client.activate(1703, 1058)
        wait_for_window(False, "after a click while it was shown")

        # Then from the icon: beside it, with room for the shadow on both sides.
        self.client.activate(1703, 1058)
        self.wait_for_panel_at(1703 - PANEL_WIDTH // 2, area, "kwin-panel-after-the-corner.png",
                               "after a click at (1703, 1058)")
        self.client.activate(1703, 1058)
        wait_for_window(False, "after the click that hides it")

        # The taskbar moves to the left: the panel opens flush beside it, 360 points wide.
        self.kwin.move_taskbar_to_the_left()
        self.client.activate(22, 900)
        self.wait_for_panel_at(TASKBAR_HEIGHT, (TASKBAR_HEIGHT, 0, WIDTH, HEIGHT),
                               "kwin-panel-left-taskbar.png",
                               "after a click at (22, 900) on the taskbar at the left")
        self.quit_app()


# What each case needs besides python3-gi.
SWAY_TOOLS = ("sway", "swaymsg", "waybar", "grim", "wtype", "convert", "identify")
TOOLS = {"NativeWaylandPanel": SWAY_TOOLS, "NativeWaylandPanelAtScaleTwo": SWAY_TOOLS,
         "NativeWaylandPanelAtABottomBar": SWAY_TOOLS, "NativeWaylandPanelWithGaps": SWAY_TOOLS,
         "NativeWaylandPanelBesideALeftBar": SWAY_TOOLS,
         "FailedSwayStart": ("sway",),
         "XWaylandPanel": ("mutter", "Xwayland", "xwininfo", "import"),
         "KWinPanel": ("kwin_wayland", "Xwayland", "xwininfo", "xprop", "xdotool", "import"),
         "KWinPanelWidth": ("kwin_wayland", "Xwayland", "xwininfo", "xprop", "xdotool", "import")}

if __name__ == "__main__":
    APP = sys.argv.pop(1)
    missing = [tool for tool in TOOLS[sys.argv[1]] if not shutil.which(tool)]
    if missing:
        print("not installed: " + ", ".join(missing))
        sys.exit(SKIP_STATUS)
    unittest.main(verbosity=2)
