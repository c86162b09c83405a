#!/usr/bin/python3
"""Desktop test of the status item and the panel in the real application.

Runs in a session of its own (`own_session.py --screen 1920x1080x24 --`) with the tessaline
executable of a test build as the first argument. This script is the desktop's tray (see
tray_watcher.py); the page's side runs as the test builds' page script, which reports back on
the application's standard output. The page waits for the panel to be shown by a click on the
item before it changes the language and the summary, and it reports the wake event it receives.
A second case keeps a picture of the real page in the shown panel, taken from the X server, in
the folder named by TESSALINE_TEST_ARTIFACT_DIR; a third starts a compositor (xcompmgr) under
the running application and keeps a picture of the rounded panel on its shadow there. A fourth
connects Cursor with an account token through the real connections page and core, against a
loopback server standing in for Cursor's usage host, with the in-memory secret store, and keeps
a picture of the card's reading.
"""

import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from tray_watcher import (PATIENCE, Gio, GLib, ItemClient, Program, Watcher, artifact_path, pump,
                          wait_for_window, window_id, window_state)

APP = None

# Resolves once the panel has been shown by a click on the item.
WHEN_SHOWN = r"""
const shown = () => new Promise((resolve) => {
  const check = () => {
    if (document.visibilityState === 'visible') {
      document.removeEventListener('visibilitychange', check);
      resolve();
    }
  };
  document.addEventListener('visibilitychange', check);
  check();
});
"""

TRAY_SCRIPT = WHEN_SHOWN + r"""
// The page's own start-up (its language and menu-bar summary) runs once it is first painted;
// the calls below wait until the core has answered both, so that they come last.
const handler = window.webkit.messageHandlers.tessaline;
const post = handler.postMessage.bind(handler);
const answered = {};
const startUp = ['set_language', 'set_tray_summary'].map(
  (cmd) => new Promise((resolve) => { answered[cmd] = resolve; }));
handler.postMessage = (message) => {
  const reply = post(message);
  reply.finally(() => answered[message.cmd]?.());
  return reply;
};
const call = (cmd, args) => post({cmd, args});
report('ready');
await shown();
await Promise.all(startUp);
report(await call('set_language', {language: 'fr'}));
const claude = {provider: 'claude', remaining: 42, cached: true, demo: false};
report(await call('set_tray_summary', {summary: 'Claude 42% left', status: claude}));
report(await call('set_tray_summary', {summary: 'x', status: {...claude, remaining: 101}}));
const woke = new Promise((resolve) =>
  window.addEventListener('tessaline-usage-wake', () => resolve('woke'), {once: true}));
report(await call('set_usage_wake', {deadline: Date.now() + 2000}));
report(await woke);
"""

# On a fresh HOME the real page opens with its consent dialog; the page reports the dialog's title,
# once the dialog is open and two frames have gone to the screen since, and whether every
# stylesheet of the page took effect (one refused for its type is there but has no rules).
PAINTED_SCRIPT = WHEN_SHOWN + r"""
report('ready');
await shown();
const dialog = await new Promise((resolve) => {
  const find = () => {
    const found = document.querySelector('dialog.consent-dialog[open]');
    if (found) resolve(found); else requestAnimationFrame(find);
  };
  find();
});
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
report({title: dialog.querySelector('h2').textContent,
        styled: document.styleSheets.length > 0 &&
                [...document.styleSheets].every((sheet) => sheet.cssRules.length > 0)});
"""


TASKBAR_HEIGHT = 44
# A taskbar: an X11 dock along the bottom edge of a 1920 x 1080 screen that reserves its strip
# (_NET_WM_STRUT_PARTIAL), and a plain window beside it that can take the focus from the panel.
TASKBAR = r"""
import subprocess
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, Gtk
dock = Gtk.Window(title="taskbar")
dock.set_type_hint(Gdk.WindowTypeHint.DOCK)
dock.set_decorated(False)
dock.set_default_size(1920, 44)
dock.move(0, 1036)
dock.realize()
subprocess.run(["xprop", "-id", str(dock.get_window().get_xid()), "-f", "_NET_WM_STRUT_PARTIAL",
                "32c", "-set", "_NET_WM_STRUT_PARTIAL", "0,0,0,44,0,0,0,0,0,0,0,1919"], check=True)
dock.show_all()
other = Gtk.Window(title="another window")
other.set_default_size(300, 200)
other.move(100, 100)
other.show_all()
Gtk.main()
"""


class ApplicationCase(unittest.TestCase):
    """The real application with a fresh HOME, its item registered with the test tray."""

    page_script = None

    def extra_environment(self):
        """Variables a case adds to the application's environment."""
        return {}

    def setUp(self):
        self.home = tempfile.TemporaryDirectory()
        runtime = os.path.join(self.home.name, "run")
        os.mkdir(runtime, 0o700)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith("XDG_") and key != "HOME"}
        env.update(HOME=self.home.name, XDG_RUNTIME_DIR=runtime,
                   TESSALINE_TEST_PAGE_SCRIPT=self.page_script, **self.extra_environment())
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.watcher = Watcher(self.bus)
        self.app = Program([APP], env, ready_event=None)
        pump(lambda: self.watcher.items, "the item to register")
        self.client = ItemClient(self.bus, self.watcher.items[0])

    def tearDown(self):
        # A case that failed before quitting leaves the application running: it ends on SIGTERM
        # as on its menu's quit.
        ended = True
        if self.app.process.poll() is None:
            self.app.process.terminate()
            try:
                self.app.process.wait(timeout=PATIENCE)
            except subprocess.TimeoutExpired:
                self.app.process.kill()
                ended = False
        self.app.close()
        self.watcher.close()
        self.home.cleanup()
        self.assertTrue(ended, f"the application did not end within {PATIENCE:.0f} s of SIGTERM")


class Xfwm4Case(ApplicationCase):
    """The application on a screen that xfwm4 manages, compositing as Xfce starts it."""

    def setUp(self):
        window_manager = subprocess.Popen(["xfwm4", "--compositor=on", "--vblank=off"])
        self.addCleanup(window_manager.wait, timeout=30)
        self.addCleanup(window_manager.terminate)

        def managing():
            if window_manager.poll() is not None:
                raise AssertionError(f"xfwm4 ended with status {window_manager.returncode}")
            return "window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
                text=True).stdout
        pump(managing, "xfwm4 to manage the screen")
        super().setUp()


class ApplicationTray(ApplicationCase):
    page_script = TRAY_SCRIPT

    def test_tray_item_drives_the_panel_and_the_page_drives_the_tray(self):
        props = self.client.properties()
        self.assertEqual(props["Id"], "tessaline")
        self.assertEqual(props["ToolTip"][2], "Tessaline")
        _, entries = self.client.menu()
        self.assertEqual([entry[1] for entry in entries if entry[2]],
                         ["Tessaline 0.1.5", "", "Open Tessaline", "Quit Tessaline"])
        self.assertEqual(self.app.next_report(), "ready")

        # A click shows the 360-point wide panel below the icon, 6 points under the top edge; its
        # height is whatever the page asks for once it has measured itself.
        self.client.activate(1500, 12)
        wait_for_window((True, 1320, 6, 360, None), "after the click")

        # The page, now visible, switches the language and sends its summary.
        self.assertEqual(self.app.next_report(), {"ok": True, "value": None})
        _, entries = self.client.menu()
        self.assertEqual([entry[1] for entry in entries if entry[2]],
                         ["Tessaline 0.1.5", "", "Ouvrir Tessaline", "Quitter Tessaline"])
        self.assertEqual(self.app.next_report(), {"ok": True, "value": None})
        self.assertEqual(self.app.next_report(),
                         {"ok": False, "error": "Invalid menu-bar value"})
        props = self.client.properties()
        self.assertEqual(props["Title"], "Tessaline")
        self.assertEqual(props["XAyatanaLabel"], "42% (en cache)")
        self.assertEqual(props["ToolTip"][2], "Tessaline \u00b7 Claude 42% left")

        # The deadline the page set wakes it.
        self.assertEqual(self.app.next_report(), {"ok": True, "value": None})
        self.assertEqual(self.app.next_report(), "woke")

        # A second click hides the panel; the menu's quit entry ends the application.
        self.client.activate(1500, 12)
        wait_for_window(False, "after the second click")
        self.client.click_menu("Quitter Tessaline")
        self.assertEqual(self.app.exit_status(), 0)


class RealPagePicture(ApplicationCase):
    page_script = PAINTED_SCRIPT

    def test_shown_panel_paints_the_real_page(self):
        self.assertEqual(self.app.next_report(), "ready")
        self.client.activate(1500, 12)
        wait_for_window((True, 1320, 6, 360, None), "after the click")
        self.assertEqual(self.app.next_report(), {"title": "Before you connect", "styled": True})

        folder = os.environ["TESSALINE_TEST_ARTIFACT_DIR"]
        os.makedirs(folder, exist_ok=True)
        picture = os.path.join(folder, "panel-real-page.png")
        if os.path.exists(picture):
            os.remove(picture)  # a picture left by an earlier run proves nothing
        subprocess.run(["import", "-window", window_id(), "png:" + picture], check=True,
                       timeout=60)

        with open(picture, "rb") as file:
            self.assertEqual(file.read(8), b"\x89PNG\r\n\x1a\n")
        described = subprocess.run(["identify", "-format", "%m %w %k", picture],
                                   capture_output=True, text=True, check=True).stdout.split()
        self.assertEqual(described[:2], ["PNG", "360"])
        # A blank or single-fill panel has a handful of colours at most; the dialog's
        # anti-aliased text alone brings many more.
        self.assertGreater(int(described[2]), 16)

        self.client.click_menu("Quit Tessaline")
        self.assertEqual(self.app.exit_status(), 0)


def keep_window_picture(name):
    """A picture of the panel's window as the X server has it, kept among the artefacts."""
    picture = artifact_path(name)
    subprocess.run(["import", "-window", window_id(), "png:" + picture], check=True, timeout=60)
    return picture


# Drives the real page as a user would: agrees to the terms, connects Cursor with an account
# token on the connections page, waits for the row and the overview's card to show the reading.
CURSOR_TOKEN_SCRIPT = WHEN_SHOWN + r"""
const until = (find) => new Promise((resolve) => {
  const look = () => { const found = find(); if (found) resolve(found); else setTimeout(look, 50); };
  look();
});
const button = (name) => until(() => [...document.querySelectorAll('button')].find(
  (b) => !b.disabled && (b.getAttribute('aria-label') === name || b.textContent.trim() === name)));
const type = (input, value) => {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
  input.dispatchEvent(new Event('input', {bubbles: true}));
};
const frames = () => new Promise((resolve) =>
  requestAnimationFrame(() => requestAnimationFrame(resolve)));
report('ready');
await shown();
(await until(() => document.querySelector('dialog.consent-dialog[open] input[type=checkbox]'))).click();
(await button('Agree and continue')).click();
await until(() => !document.querySelector('dialog.consent-dialog[open]'));
(await button('Connections')).click();
(await button('Connect Cursor')).click();
const dialog = await until(() => document.querySelector('dialog[open]'));
[...dialog.querySelectorAll('summary')].find((s) => s.textContent.includes('account token')).click();
type(await until(() => dialog.querySelector('input[type=password]')), 'cursor-e2e-session-token');
(await button('Connect with token')).click();
await until(() => !document.querySelector('dialog[open]'));
const row = await until(() => {
  const state = document.querySelector('[data-reorder-id=cursor] .connection-state');
  return state && state.textContent === 'Connected with account token' && state.textContent;
});
const settings = JSON.parse(localStorage.getItem('tessaline.settings.v2'));
report({row, live: settings.liveProviders, token: settings.tokenProviders,
        pending: settings.pendingCredentialWrites,
        tokenKept: JSON.stringify(settings).includes('cursor-e2e-session-token')});
(await button('Overview')).click();
const card = await until(() => [...document.querySelectorAll('.quick-provider')].find(
  (c) => c.textContent.includes('Cursor') && c.textContent.includes('60% left')));
card.scrollIntoView({block: 'start'});
await frames();
report({card: card.textContent.includes('Monthly')});
"""


class CursorUsageHost:
    """A loopback stand-in for Cursor's usage host: it answers the current period's usage to
    every request with a bearer token and remembers the tokens it was shown."""

    def __init__(self):
        self.tokens = []
        host = self

        class Handler(BaseHTTPRequestHandler):
            def do_POST(self):
                self.rfile.read(int(self.headers.get("Content-Length", "0")))
                host.tokens.append(self.headers.get("Authorization"))
                end = int((time.time() + 20 * 86400) * 1000)
                body = json.dumps({"billingCycleEnd": str(end),
                                   "planUsage": {"totalPercentUsed": 40}}).encode()
                ok = self.path == "/aiserver.v1.DashboardService/GetCurrentPeriodUsage"
                self.send_response(200 if ok else 404)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self):
        return f"http://127.0.0.1:{self.server.server_address[1]}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class CursorTokenThroughThePage(ApplicationCase):
    page_script = CURSOR_TOKEN_SCRIPT

    def extra_environment(self):
        self.host = CursorUsageHost()
        # No proxy of the machine may stand between the application and the loopback host.
        return {"TESSALINE_SECRET_STORE": "memory", "TESSALINE_CURSOR_USAGE_BASE": self.host.url(),
                "no_proxy": "127.0.0.1", "NO_PROXY": "127.0.0.1"}

    def tearDown(self):
        super().tearDown()
        self.host.close()

    def test_a_token_connected_on_the_page_is_saved_and_read_by_the_core(self):
        self.assertEqual(self.app.next_report(), "ready")
        self.client.activate(1500, 12)
        wait_for_window((True, 1320, 6, 360, None), "after the click")
        self.assertEqual(self.app.next_report(), {
            "row": "Connected with account token", "live": ["cursor"], "token": ["cursor"],
            "pending": [], "tokenKept": False})
        self.assertEqual(self.app.next_report(), {"card": True})
        # The token was checked by the connection and then read from the secret store.
        self.assertGreaterEqual(len(self.host.tokens), 1)
        self.assertEqual(set(self.host.tokens), {"Bearer cursor-e2e-session-token"})

        # On a loaded machine the X server may hand out the window a moment before its frame.
        deadline = time.monotonic() + PATIENCE
        while True:
            picture = keep_window_picture("panel-cursor-token.png")
            described = subprocess.run(["identify", "-format", "%m %w %k", picture],
                                       capture_output=True, text=True, check=True).stdout.split()
            if int(described[2]) > 16 or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.assertEqual(described[:2], ["PNG", "360"])
        # A blank panel has a handful of colours at most; the card's text brings many more.
        self.assertGreater(int(described[2]), 16)

        self.client.click_menu("Quit Tessaline")
        self.assertEqual(self.app.exit_status(), 0)


def pixel(picture, x, y):
    """The colour at (x, y) of a picture, as (red, green, blue) from 0 to 255."""
    text = subprocess.run(["convert", picture, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                          capture_output=True, text=True, check=True).stdout
    return tuple(int(part) for part in re.search(r"\((\d+),(\d+),(\d+)", text).groups())


class RoundedPanelPicture(ApplicationCase):
    """A compositor starts while the application runs (as one may at login) and stops again: the
    panel takes rounded corners and a shadow, then goes back to a plain square."""

    page_script = PAINTED_SCRIPT
    margin = 20  # the shadow's margin around the panel, in points on every side

    def setUp(self):
        super().setUp()
        self.compositor = None

    def tearDown(self):
        if self.compositor is not None and self.compositor.poll() is None:
            self.compositor.terminate()
            self.compositor.wait(timeout=30)
        super().tearDown()

    def test_panel_is_rounded_with_a_shadow_where_the_desktop_composites(self):
        self.assertEqual(self.app.next_report(), "ready")
        self.client.activate(1500, 12)
        wait_for_window((True, 1320, 6, 360, None), "without a compositor")
        self.assertEqual(self.app.next_report(), {"title": "Before you connect", "styled": True})

        # The panel stays where it was placed; the window around it grows by the margin, but
        # not past the top of the screen, 6 points above the panel.
        self.compositor = subprocess.Popen(["xcompmgr"])
        m = self.margin
        wait_for_window((True, 1320 - m, 0, 360 + 2 * m, None), "with a compositor")
        height = window_state()[4] - 6 - m

        folder = os.environ["TESSALINE_TEST_ARTIFACT_DIR"]
        os.makedirs(folder, exist_ok=True)
        picture = os.path.join(folder, "panel-rounded.png")
        # What the screen shows around the panel, whose top-left corner is at (m, m + top).
        left, top = 1320 - m, 6 - m
        at = lambda x, y: pixel(picture, m + x, m + top + y)  # noqa: E731 (panel coordinates)
        deadline = time.monotonic() + PATIENCE
        while True:
            if os.path.exists(picture):
                os.remove(picture)  # a picture left by an earlier run proves nothing
            subprocess.run(["import", "-window", "root", "-crop",
                            f"{360 + 2 * m}x{top + height + 2 * m}+{left}+0", "+repage",
                            "png:" + picture], check=True, timeout=60)
            backdrop = at(-m, height + m // 2)  # beside the shadow: the desktop itself
            corner = at(2, 2)
            # The compositor shows the new frame a moment after the window changed.
            if max(corner) < min(backdrop) or time.monotonic() > deadline:
                break
            time.sleep(0.2)

        self.assertEqual(len(set(backdrop)), 1, "an even grey desktop behind the panel")
        # The desktop is shaded below the panel and in its cut corners, neutrally.
        self.assertLess(max(at(180, height + 3)), min(backdrop) - 20)
        self.assertLess(max(corner), min(backdrop))
        self.assertEqual(len(set(corner)), 1)
        # The page fills the panel up to its edges, except in the corners.
        self.assertNotEqual(at(20, 2), corner)
        self.assertNotEqual(at(0, 20), at(-1, 20))
        self.assertNotEqual(at(20, height - 1), at(20, height))

        self.compositor.terminate()
        self.compositor.wait(timeout=30)
        wait_for_window((True, 1320, 6, 360, height), "after the compositor stopped")

        self.client.click_menu("Quit Tessaline")
        self.assertEqual(self.app.exit_status(), 0)


class FlushPanelUnderXfwm4(Xfwm4Case):
    """xfwm4, compositing, keeps a window's whole frame, the shadow's room included, from
    reaching past the screen's top and left edges: the panel's shadow ends where the screen
    does, so that the panel opened from a tray at the left end of a top bar sits at the left
    edge, 6 points below the top, not pushed 20 points away from both."""

    page_script = PAINTED_SCRIPT

    def test_panel_sits_flush_at_the_screens_edges(self):
        self.assertEqual(self.app.next_report(), "ready")
        self.client.activate(40, 12)
        # The panel at (0, 6), 360 points wide, its shadow only below and to the right (and in
        # the 6 points above it).
        wait_for_window((True, 0, 0, 380, None), "at the top-left corner")
        self.assertEqual(self.app.next_report(), {"title": "Before you connect", "styled": True})
        picture = artifact_path("panel-flush-xfwm4.png")
        subprocess.run(["import", "-window", "root", "-crop", "440x520+0+0", "+repage",
                        "png:" + picture], check=True, timeout=60)
        self.client.click_menu("Quit Tessaline")
        self.assertEqual(self.app.exit_status(), 0)


def web_processes(pid):
    """The web content processes of the application `pid` (the network process aside)."""
    # The kernel keeps 15 characters of a process's name: "WebKitWebProcess" is cut.
    found = subprocess.run(["pgrep", "-P", str(pid), "^WebKitWebProces"], capture_output=True,
                           text=True).stdout
    return [int(line) for line in found.split()]


def screen_part(name, width, height, x, y):
    """A picture of a part of the screen as the compositor shows it, kept among the artefacts,
    with the number of its colours and the colour at its top-left corner."""
    picture = artifact_path(name)
    subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                    "png:" + picture], check=True, timeout=60)
    colours = int(subprocess.run(["identify", "-format", "%k", picture], capture_output=True,
                                 text=True, check=True).stdout)
    return picture, colours, pixel(picture, 0, 0)


class FirstOpeningUnderXfwm4(Xfwm4Case):
    """On a busy machine the page's web process takes seconds to draw the panel's first frame;
    here it is stopped while the panel first opens. The panel shows nothing of itself until the
    page has drawn at the panel's size: never an empty panel, nor the page at another size."""

    page_script = PAINTED_SCRIPT

    def test_first_frame_shown_is_the_laid_out_page(self):
        self.assertEqual(self.app.next_report(), "ready")
        web = web_processes(self.app.process.pid)
        self.assertTrue(web, "no web process of the application was found")
        for pid in web:
            os.kill(pid, signal.SIGSTOP)
        try:
            self.client.activate(1500, 12)
            # Mapped, with the shadow's room around the panel at (1320, 6).
            wait_for_window((True, 1300, 0, 400, None), "after the first click")
            # Inside the panel, and beside it on the desktop.
            _, colours, inside = screen_part("panel-first-opening-at-map.png", 300, 200, 1350, 40)
            _, _, desktop = screen_part("panel-first-opening-desktop.png", 40, 40, 1100, 300)
        finally:
            for pid in web:
                os.kill(pid, signal.SIGCONT)
        self.assertEqual((colours, inside), (1, desktop),
                         "the panel showed before its page had drawn")

        self.assertEqual(self.app.next_report(), {"title": "Before you connect", "styled": True})
        # Every picture until the page shows is the desktop, never an empty panel.
        deadline = time.monotonic() + PATIENCE
        while True:
            picture, colours, inside = screen_part("panel-first-opening.png", 300, 200, 1350, 40)
            if colours > 16 or time.monotonic() > deadline:
                break
            self.assertEqual((colours, inside), (1, desktop),
                             "the panel showed before its page had drawn")
        # The dialog's anti-aliased text brings many colours; a blank panel has one.
        self.assertGreater(colours, 16, f"the page never showed: see {picture}")
        self.client.click_menu("Quit Tessaline")
        self.assertEqual(self.app.exit_status(), 0)


class FrozenPortalAtStart(ApplicationCase):
    """The desktop portal is on the bus but stopped (SIGSTOP, its name still owned) while the
    application starts, as a portal still busy at login may be: a call to it waits for D-Bus's
    25-second timeout. The bus's own record of the traffic, in the order the bus routed it, shows
    that the start asked the portal nothing before the tray icon registered."""

    PORTAL = "org.freedesktop.portal.Desktop"
    page_script = ""

    def bus_call(self, method, arguments, reply_type):
        return self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", method, arguments,
                                  GLib.VariantType(reply_type), Gio.DBusCallFlags.NONE, -1,
                                  None).unpack()[0]

    def monitored(self):
        with open(self.monitor_log.name, encoding="utf-8", errors="replace") as log:
            return log.read()

    def setUp(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        try:
            self.bus_call("StartServiceByName", GLib.Variant("(su)", (self.PORTAL, 0)), "(u)")
        except GLib.Error as error:
            self.skipTest(f"the desktop portal does not start here: {error.message}")
        self.portal_owner = self.bus_call("GetNameOwner", GLib.Variant("(s)", (self.PORTAL,)),
                                          "(s)")
        pid = self.bus_call("GetConnectionUnixProcessID",
                            GLib.Variant("(s)", (self.portal_owner,)), "(u)")
        os.kill(pid, signal.SIGSTOP)
        self.addCleanup(os.kill, pid, signal.SIGCONT)
        self.monitor_log = tempfile.NamedTemporaryFile(suffix=".log")
        self.addCleanup(self.monitor_log.close)
        monitor = subprocess.Popen(["dbus-monitor", "--session"], stdout=self.monitor_log)
        self.addCleanup(monitor.wait, timeout=30)
        self.addCleanup(monitor.terminate)
        # A monitor's connection loses its own name as it becomes one: from then on it sees all.
        pump(lambda: "member=NameLost" in self.monitored(), "the bus monitor to start")
        super().setUp()

    def test_the_tray_icon_registers_before_the_start_asks_the_portal_anything(self):
        registration = "member=RegisterStatusNotifierItem"
        pump(lambda: registration in self.monitored(), "the monitor to see the registration")
        before = self.monitored().split(registration)[0]
        asked = [line for line in before.splitlines()
                 if line.startswith("method call") and
                 (f"destination={self.portal_owner} " in line or
                  f"destination={self.PORTAL} " in line)]
        self.assertEqual(asked, [], "the start asked the stopped portal before the icon showed")
        # The icon answers its host while the portal is still stopped.
        self.assertEqual(self.client.properties()["Id"], "tessaline")


if __name__ == "__main__":
    APP = sys.argv.pop(1)
    unittest.main(verbosity=2)
