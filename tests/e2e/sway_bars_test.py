#!/usr/bin/python3
"""Desktop test of the real application on sway with waybar set up as users set it up: two bars
with the tray on one, two outputs, a gap on one side. Runs under `own_session.py --` with the
tessaline executable of a test build as the first argument and a case as the second.

sway runs headless as wayland_session_test.py runs it (as an unprivileged user when the test
runs as root); waybar is started without `-c`, so it reads its configuration where a user keeps
it, in its configuration folder, and the application finds it there as it finds the running
waybar. waybar's tray sends a click as a point inside its icon, the same on every bar, so this
script, the tray, sends waybar's points; a virtual pointer moves the pointer as a mouse does.
One case has swaybar draw two bars, each with its tray, and clicks the application's icons
there with the virtual pointer. grim's pictures are kept in the folder named by
TESSALINE_TEST_ARTIFACT_DIR. Exits with SKIP_STATUS when a tool is missing.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import unittest

import wayland_session_test
from hung_file import HungFile
from tray_watcher import pump
from virtual_pointer import VirtualPointer
from wayland_session_test import (PAGE_HELPERS, PANEL_WIDTH, SHOWN_AND_GROWN_SCRIPT,
                                  SKIP_STATUS, SWAY_TOOLS, TOP_MARGIN, WIDTH, HeadlessSway,
                                  SwayCase)

# The second output, at the left of the first (1920 x 1080), and the bars' thickness.
LEFT_WIDTH, LEFT_HEIGHT = 1280, 1024
BAR = 30

# Reports each time the page is shown.
SHOWN_SCRIPT = PAGE_HELPERS + r"""
report('ready');
for (;;) {
  await shown(true);
  report('shown');
  await shown(false);
}
"""

# Reports each time the page is shown, and hidden.
SHOWN_AND_HIDDEN_SCRIPT = PAGE_HELPERS + r"""
report('ready');
for (;;) {
  await shown(true);
  report('shown');
  await shown(false);
  report('hidden');
}
"""


class SwayWithBars(HeadlessSway):
    """Headless sway with waybar's `bars` in the configuration folder `config_home`, with
    `second_output` a 1280 x 1024 output at the left of the first, and `extra` lines of sway's
    configuration."""

    def __init__(self, bars, add_cleanup, second_output=False, extra=""):
        self.bars, self.second_output, self.extra = bars, second_output, extra
        super().__init__(1, None, add_cleanup)
        if second_output:
            subprocess.run(["swaymsg", "-s", self.ipc, "create_output"], check=True,
                           capture_output=True, timeout=60)

    def _write_config(self, bar):
        """sway's configuration; waybar's too, with waybar started, unless `bars` is None (the
        bars are then sway's own `bar` blocks in `extra`, drawn by swaybar)."""
        self.config_home = os.path.join(self.folder, "config-home")
        os.makedirs(os.path.join(self.config_home, "waybar"))
        waybar = os.path.join(self.config_home, "waybar", "config")
        self.waybar_config = waybar
        with open(waybar, "w") as config:
            config.write("// the bars of this run\n" + json.dumps(self.bars, indent=2) + "\n")
        first_x = LEFT_WIDTH if self.second_output else 0
        path = os.path.join(self.folder, "config")
        # waybar started so, without -c, looks in the configuration folder.
        self.waybar_command = f"env XDG_CONFIG_HOME={self.config_home} waybar"
        start_waybar = (f"exec {self.waybar_command}\n"
                        if self.bars is not None else "")
        with open(path, "w") as config:
            config.write("xwayland disable\n"
                         f"output HEADLESS-1 resolution 1920x1080 position {first_x} 0\n"
                         f"output HEADLESS-2 resolution {LEFT_WIDTH}x{LEFT_HEIGHT} position 0 0\n"
                         f"{self.extra}\n" + start_waybar)
        for name in (self.config_home, os.path.dirname(waybar)):
            os.chmod(name, 0o755)
        for name in (waybar, path):
            os.chmod(name, 0o644)
        return path

    def free_area(self):
        return self.swaymsg("get_workspaces") or None  # sway answers

    def workspaces(self):
        """The rectangle of each output's workspace, as (left, top, right, bottom)."""
        return {workspace["output"]: (rect["x"], rect["y"], rect["x"] + rect["width"],
                                      rect["y"] + rect["height"])
                for workspace in self.swaymsg("get_workspaces") or []
                for rect in (workspace["rect"],)}

    def focused_output(self):
        return next((output["name"] for output in self.swaymsg("get_outputs") or []
                     if output["focused"]), None)


class SwayBarsCase(SwayCase):
    """The application on sway with waybar's `bars`, once sway's workspaces are `workspaces`
    (each bar has taken its room)."""

    second_output = False
    extra = ""
    page_script = SHOWN_SCRIPT

    def start_session(self):
        self.sway = SwayWithBars(self.bars, self.addCleanup, self.second_output, self.extra)
        pump(lambda: self.sway.workspaces() == self.workspaces, "the bars to take their room")
        return {"WAYLAND_DISPLAY": self.sway.display, "SWAYSOCK": self.sway.ipc}

    def click_and_see(self, shown):
        """A click on the icon, and the page shown or hidden by it (SHOWN_AND_HIDDEN_SCRIPT)."""
        self.client.activate(11, 15)
        self.assertEqual(self.app.next_report(), "shown" if shown else "hidden")

    def open_and_close_above_the_bottom_bar(self, picture):
        """A click opens the panel above a bottom bar, at the right end of `workspaces`' only
        output, and another closes it (SHOWN_AND_HIDDEN_SCRIPT)."""
        area = self.workspaces["HEADLESS-1"]
        self.click_and_see(shown=True)
        self.assert_panel(picture, area, 1920 - PANEL_WIDTH, None, 1920, area[3])
        self.click_and_see(shown=False)

    def assert_panel(self, picture, area, left, top, right, bottom):
        """The panel is painted in `area` at (left, top, right, bottom), None for any value;
        else the failure tells where the panel was seen last."""
        expected = (left, top, right, bottom)
        seen = []

        def placed(rect):
            seen.append(rect)
            return all(want is None or got == want for got, want in zip(rect, expected))
        try:
            _, rect = self.wait_for_panel(picture, placed, area)
        except AssertionError as error:
            raise AssertionError(f"{error}: the panel at {seen[-1] if seen else 'no place'}, "
                                 f"expected at {expected}") from None
        return rect


class TwoBarsTrayAtTheBottom(SwayBarsCase):
    """waybar at the top with a clock and at the bottom with the clock and the tray: the panel
    opens at the bar that holds the tray, above it in the bottom-right corner."""

    bars = [{"position": "top", "height": BAR, "modules-right": ["clock"]},
            {"position": "bottom", "height": BAR, "modules-right": ["clock", "tray"]}]
    workspaces = {"HEADLESS-1": (0, BAR, 1920, 1080 - BAR)}

    def test_opens_at_the_bar_with_the_tray(self):
        self.client.activate(7, 14)
        self.assertEqual(self.app.next_report(), "shown")
        self.assert_panel("sway-two-bars.png", self.workspaces["HEADLESS-1"],
                          1920 - PANEL_WIDTH, None, 1920, 1080 - BAR)
        self.quit_app()


class TwoSwaybarsTrayAtTheBottom(SwayBarsCase):
    """sway's own bar, twice: `bar { position top; tray_output none }` and `bar { position
    bottom; tray_output * }`, no waybar. swaybar sends its click in screen points, which a
    Wayland client cannot trust; sway tells its bars' configuration over its IPC: the panel
    opens at the bottom right, just above the bottom bar."""

    bars = None
    extra = ("bar {\n position top\n tray_output none\n}\n"
             "bar {\n position bottom\n tray_output *\n}\n")

    def start_session(self):
        self.sway = SwayWithBars(self.bars, self.addCleanup, self.second_output, self.extra)
        # Both bars have taken their room: the workspace is cut at the top and at the bottom.
        pump(lambda: (lambda rect: rect and rect[1] > 0 and rect[3] < 1080)(
            self.sway.workspaces().get("HEADLESS-1")), "swaybar's two bars to take their room")
        self.workspaces = self.sway.workspaces()
        return {"WAYLAND_DISPLAY": self.sway.display, "SWAYSOCK": self.sway.ipc}

    def test_opens_above_the_bottom_bar(self):
        area = self.workspaces["HEADLESS-1"]
        self.client.activate(1909, 1070)
        self.assertEqual(self.app.next_report(), "shown")
        self.assert_panel("sway-two-swaybars.png", area, 1920 - PANEL_WIDTH, None, 1920, area[3])
        self.quit_app()


class SwaybarsStartedHere(SwayWithBars):
    """sway with its own bars, `blocks` (bar id: the lines of its `bar` block), without waybar,
    each bar drawn by swaybar, which start_swaybars() starts on the test's session bus, where its
    tray shows the application's item (sway would start it as its own user, whom the session bus
    of a run as root does not let in). sway's `swaybar_command` for them is a stand-in that ends
    at once: sway's answers about the bars are those of bars swaybar draws."""

    def __init__(self, blocks, add_cleanup):
        self.blocks, self.add_cleanup = blocks, add_cleanup
        super().__init__(None, add_cleanup)

    def _write_config(self, bar):
        stand_in = os.path.join(self.folder, "bin", "swaybar")
        os.makedirs(os.path.dirname(stand_in))
        with open(stand_in, "w") as script:
            script.write("#!/bin/sh\nexit 0\n")
        os.chmod(os.path.dirname(stand_in), 0o755)
        os.chmod(stand_in, 0o755)
        self.extra = "".join(f"bar {{\n id {name}\n swaybar_command {stand_in}\n{lines}\n}}\n"
                             for name, lines in self.blocks.items())
        return super()._write_config(bar)

    def start_swaybars(self):
        """Starts swaybar for each bar, once the test's tray (its StatusNotifierWatcher) is on
        the bus, where swaybar would otherwise take the watcher's name itself; returns the
        virtual pointer that clicks the bars, made first. The headless seat has a pointer only
        from then on, and swaybar asks for its own end of it only when it hears of it: a bar
        started before would still be asking when a click made at once comes, and sway would
        give that click to no one. A swaybar started after hears of the pointer when it first
        binds the seat, before it draws anything: once its tray's icon shows, it gets clicks."""
        pointer = VirtualPointer(self.display, WIDTH, 1080)
        self.add_cleanup(pointer.close)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder,
               "XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.display,
               "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"]}
        for name in self.blocks:
            log = open(os.path.join(self.folder, f"swaybar-{name}.log"), "w")
            self.add_cleanup(log.close)
            swaybar = subprocess.Popen(["swaybar", "-d", "-s", self.ipc, "-b", name], env=env,
                                       stdout=log, stderr=subprocess.STDOUT)
            self.add_cleanup(swaybar.wait, timeout=60)
            self.add_cleanup(swaybar.terminate)
        return pointer

    def swaybar_logs(self):
        """The end of each swaybar's output."""
        logs = []
        for name in self.blocks:
            with open(os.path.join(self.folder, f"swaybar-{name}.log")) as log:
                logs.append(f"swaybar {name}: " + log.read()[-3000:])
        return "; ".join(logs)


class TwoSwaybarsBothWithTheTray(SwayBarsCase):
    """sway's own bar, twice, at the top and the bottom, neither with a `tray_output`: sway shows
    the tray on both, and the application's icon in each. A click on the bottom bar's icon, made
    with a pointer as a mouse makes it (swaybar sends it as a point on the screen), opens the
    panel above the bottom bar; a click on the top bar's icon, below the top bar."""

    page_script = None

    def start_session(self):
        self.sway = SwaybarsStartedHere({"top": " position top", "bottom": " position bottom"},
                                        self.addCleanup)
        return {"WAYLAND_DISPLAY": self.sway.display, "SWAYSOCK": self.sway.ipc}

    def icon(self, picture, rows):
        """The middle of the application's icon in the bar drawn over `rows`: the right end of
        the bar, where swaybar keeps its tray, lit apart from the bar's black; None until then."""
        lit = [x for x in range(WIDTH - 200, WIDTH)
               if any(picture.at(x, y) != (0, 0, 0) for y in rows)]
        return None if not lit else ((lit[0] + lit[-1]) // 2, (rows.start + rows.stop) // 2)

    def test_opens_at_the_bar_clicked(self):
        pointer = self.sway.start_swaybars()
        self.start_app(SHOWN_AND_HIDDEN_SCRIPT)
        pump(lambda: (lambda rect: rect and rect[1] > 0 and rect[3] < 1080)(
            self.sway.workspaces().get("HEADLESS-1")), "swaybar's two bars to take their room")
        area = self.sway.workspaces()["HEADLESS-1"]
        bars = {"top": range(0, area[1]), "bottom": range(area[3], 1080)}
        icons = {}

        def both_icons_shown():
            picture = self.sway.picture("sway-two-swaybar-trays.png")
            icons.update((bar, self.icon(picture, rows)) for bar, rows in bars.items())
            return all(icons.values())
        try:
            pump(both_icons_shown, "the application's icon in both of swaybar's trays")
        except AssertionError:
            raise AssertionError(f"no icon in swaybar's tray: {icons}; "
                                 f"{self.sway.swaybar_logs()}") from None

        for bar, top, bottom in (("bottom", None, area[3]), ("top", area[1] + TOP_MARGIN, None)):
            pointer.move_to(*icons[bar])
            pointer.click()
            try:
                self.assertEqual(self.app.next_report(), "shown")
            except AssertionError as error:
                raise AssertionError(f"{error} after a click on the {bar} bar's icon at "
                                     f"{icons[bar]}; {self.sway.swaybar_logs()}") from None
            # Off to the bar's left end, where the pointer's picture keeps clear of the panel.
            pointer.move_to(20, icons[bar][1])
            self.assert_panel(f"sway-two-swaybar-trays-{bar}.png", area, WIDTH - PANEL_WIDTH,
                              top, WIDTH, bottom)
            pointer.move_to(*icons[bar])
            pointer.click()
            self.assertEqual(self.app.next_report(), "hidden")
        self.quit_app()


class WaybarFileStopsAnswering(SwayBarsCase):
    """waybar at the bottom with the tray; once its file has been read, the file system under
    it stops answering (a FUSE file that never answers a read, mounted over the file). Nothing
    the application watches changes by that: twenty clicks read nothing and leave the
    application's threads as they were. Then the file changes under the mount (written through
    a descriptor opened before): the next opening reads it and is held there, and twenty clicks
    more leave the threads as they were with that reader held. No placement reads anything or
    waits on the main thread (the application counts both, as the kernel counts them for that
    thread, and tells at its end); the panel still opens above the bar."""

    bars = [{"position": "bottom", "height": BAR, "modules-right": ["clock", "tray"]}]
    workspaces = {"HEADLESS-1": (0, 0, 1920, 1080 - BAR)}
    page_script = SHOWN_AND_HIDDEN_SCRIPT

    def thread_names(self):
        """The name of each of the application's threads, by thread id."""
        tasks = f"/proc/{self.app.process.pid}/task"
        names = {}
        for task in os.listdir(tasks):
            try:
                with open(f"{tasks}/{task}/comm") as comm:
                    names[int(task)] = comm.read().strip()
            except OSError:
                pass  # it ended meanwhile
        return names

    def threads(self):
        """The application's threads that bear its own name: those it starts without a name of
        their own, as its readers, not the named ones of GLib's and WebKit's pools."""
        names = self.thread_names()
        return sum(name == names[self.app.process.pid] for name in names.values())

    def twenty_clicks_leave_the_threads(self, before, first_shown, what):
        """Twenty clicks, after which the readers that asked sway end: the threads are no more
        than `before`."""
        for click in range(20):
            self.click_and_see(shown=(click % 2 == 0) == first_shown)
        try:
            pump(lambda: self.threads() <= before, "the threads to end")
        except AssertionError:
            raise AssertionError(f"{self.threads()} threads after twenty clicks, {before} "
                                 f"before, {what}: {sorted(self.thread_names().values())}"
                                 ) from None

    def test_twenty_clicks_on_a_stalled_file(self):
        area = self.workspaces["HEADLESS-1"]
        self.open_and_close_above_the_bottom_bar("sway-stalled-file-before.png")

        # The file itself, under the mount, to change it there.
        underneath = open(self.sway.waybar_config, "a")
        self.addCleanup(underneath.close)
        hung = HungFile(over=self.sway.waybar_config)
        self.addCleanup(hung.release)
        if hung.unavailable:
            self.skipTest(hung.unavailable)

        # A mount changes nothing the application watches: the file is not read again.
        self.twenty_clicks_leave_the_threads(self.threads(), True, "with nothing changed")
        self.assertFalse(hung.held.is_set(), "waybar's file was read with nothing changed")

        # The file changes under the mount: the next opening reads it, and is held there.
        underneath.write("\n")
        underneath.flush()
        self.click_and_see(shown=True)
        pump(hung.held.is_set, "the application to read waybar's file once it changed")
        self.twenty_clicks_leave_the_threads(self.threads(), False,
                                             "with one reader held on the file")
        self.assert_panel("sway-stalled-file.png", area, 1920 - PANEL_WIDTH, None, 1920, area[3])

        hung.release()  # the held reader ends, so the application can
        self.quit_app()
        self.app._drain()
        counted = [event.split() for event in self.app.events if event.startswith("placements ")]
        self.assertEqual(len(counted), 1, f"the application's events: {self.app.events}")
        placements, reads, waits = (int(counted[0][i]) for i in (1, 3, 5))
        self.assertGreater(placements, 20, "placements counted: one at least per opening")
        self.assertEqual(reads, 0, "the placements read on the main thread")
        # A placement that waits for a reader or a file waits every time; a rare one waits a
        # moment for another thread's brief hold of a lock it shares (the sway reader's state,
        # GLib's main context).
        self.assertLess(waits, placements // 4, "the placements waited on the main thread")


class WaybarFileEdited(SwayBarsCase):
    """waybar at the bottom with the tray; its file is saved as editors save it (a new file
    renamed over the old one) with the bar at the top, and waybar is started again (its own
    reload, SIGUSR2, fails to read a changed file in some versions): the next opening follows
    the bar to the top."""

    bars = [{"position": "bottom", "height": BAR, "modules-right": ["clock", "tray"]}]
    workspaces = {"HEADLESS-1": (0, 0, 1920, 1080 - BAR)}
    page_script = SHOWN_AND_HIDDEN_SCRIPT

    def waybar(self):
        """The pid of this sway's waybar, known by the configuration folder it was given."""
        wanted = f"XDG_CONFIG_HOME={self.sway.config_home}".encode()
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/comm", "rb") as name:
                    if name.read() != b"waybar\n":
                        continue
                with open(f"/proc/{pid}/environ", "rb") as environment:
                    if wanted in environment.read().split(b"\0"):
                        return int(pid)
            except OSError:
                continue  # it ended meanwhile
        raise AssertionError("no waybar of this sway runs")

    def test_the_panel_follows_the_bar_moved(self):
        self.open_and_close_above_the_bottom_bar("sway-edited-before.png")

        edited = self.sway.waybar_config + ".new"
        with open(edited, "w") as config:
            json.dump([dict(self.bars[0], position="top")], config)
        os.chmod(edited, 0o644)
        os.rename(edited, self.sway.waybar_config)
        os.kill(self.waybar(), signal.SIGTERM)
        pump(lambda: self.sway.workspaces() == {"HEADLESS-1": (0, 0, 1920, 1080)},
             "waybar to end")
        subprocess.run(["swaymsg", "-s", self.sway.ipc, "exec", self.sway.waybar_command],
                       check=True, capture_output=True, timeout=60)
        top = (0, BAR, 1920, 1080)
        pump(lambda: self.sway.workspaces() == {"HEADLESS-1": top}, "waybar's bar to move up")

        self.click_and_see(shown=True)
        self.assert_panel("sway-edited-after.png", top, 1920 - PANEL_WIDTH, BAR + TOP_MARGIN,
                          1920, None)
        self.quit_app()


class TwoOutputs(SwayBarsCase):
    """Two outputs, the second at the left, each with waybar's tray at the top: the panel opens
    on the output the pointer clicked on, which sway focuses as the pointer comes."""

    second_output = True
    bars = [{"position": "top", "height": BAR, "modules-right": ["clock", "tray"]}]
    workspaces = {"HEADLESS-1": (LEFT_WIDTH, BAR, LEFT_WIDTH + 1920, 1080),
                  "HEADLESS-2": (0, BAR, LEFT_WIDTH, LEFT_HEIGHT)}

    def test_opens_on_the_output_of_the_click(self):
        pointer = VirtualPointer(self.sway.display, LEFT_WIDTH + 1920, 1080)
        self.addCleanup(pointer.close)
        for output, picture in (("HEADLESS-2", "sway-two-outputs-left.png"),
                                ("HEADLESS-1", "sway-two-outputs-right.png")):
            area = self.workspaces[output]
            # Onto that output's bar, at its left end, where the pointer's picture keeps clear of
            # the panel in the pictures.
            pointer.move_to(area[0] + 20, BAR // 2)
            pump(lambda: self.sway.focused_output() == output, f"sway to focus {output}")
            self.client.activate(8, 14)
            self.assertEqual(self.app.next_report(), "shown")
            self.assert_panel(picture, area, area[2] - PANEL_WIDTH, BAR + TOP_MARGIN, area[2],
                              None)
            self.client.activate(8, 14)
            pump(lambda: self.sway.picture("sway-two-outputs-hidden.png").panel(area) is None,
                 "the panel to hide")
        self.quit_app()


class TrayOnTheLeftOutputOnly(SwayBarsCase):
    """Two outputs with a clock at the top of each and the tray in a bottom bar on the left one
    alone: the panel opens there, whichever output sway has focused."""

    second_output = True
    bars = [{"position": "top", "height": BAR, "modules-right": ["clock"]},
            {"position": "bottom", "height": BAR, "output": "HEADLESS-2",
             "modules-right": ["tray"]}]
    workspaces = {"HEADLESS-1": (LEFT_WIDTH, BAR, LEFT_WIDTH + 1920, 1080),
                  "HEADLESS-2": (0, BAR, LEFT_WIDTH, LEFT_HEIGHT - BAR)}

    def test_opens_on_the_output_with_the_tray(self):
        self.assertEqual(self.sway.focused_output(), "HEADLESS-1")
        self.client.activate(7, 14)
        self.assertEqual(self.app.next_report(), "shown")
        self.assert_panel("sway-tray-on-the-left-output.png", self.workspaces["HEADLESS-2"],
                          LEFT_WIDTH - PANEL_WIDTH, None, LEFT_WIDTH, LEFT_HEIGHT - BAR)
        self.quit_app()


class GapOnOneSide(SwayBarsCase):
    """`gaps top 40`, which sway keeps at the top alone, and waybar with the tray at the bottom:
    the gap is no bar; the panel opens above the bar and, grown taller than the screen, reaches
    up to the screen's top."""

    extra = "gaps top 40"
    bars = [{"position": "bottom", "height": BAR, "modules-right": ["clock", "tray"]}]
    workspaces = {"HEADLESS-1": (0, 40, 1920, 1080 - BAR)}
    page_script = SHOWN_AND_GROWN_SCRIPT

    def test_the_gap_is_no_bar(self):
        free = (0, 0, 1920, 1080 - BAR)
        self.client.activate(11, 15)
        self.assertIn("shown", self.app.next_report())
        self.assert_panel("sway-gap-on-one-side.png", free, 1920 - PANEL_WIDTH, None, 1920,
                          free[3])
        self.client.activate(11, 15)
        pump(lambda: self.sway.picture("sway-gap-on-one-side-hidden.png").panel(free) is None,
             "the panel to hide")
        self.client.activate(11, 15)
        grown = self.app.next_report()["grown"]
        self.assertEqual(grown, free[3] - TOP_MARGIN)
        self.assert_panel("sway-gap-on-one-side-tall.png", free, 1920 - PANEL_WIDTH, TOP_MARGIN,
                          1920, free[3])
        self.quit_app()


if __name__ == "__main__":
    wayland_session_test.APP = sys.argv.pop(1)
    missing = [tool for tool in SWAY_TOOLS + ("env",) if not shutil.which(tool)]
    if missing:
        print("not installed: " + ", ".join(missing))
        sys.exit(SKIP_STATUS)
    unittest.main(verbosity=2)
