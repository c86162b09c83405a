#!/usr/bin/python3
"""Desktop test of the page's tooltips in the real application under xfwm4.

Runs in a session of its own (`own_session.py --screen 1920x1080x24 --`) with the tessaline
executable of a test build as the first argument. xfwm4, compositing as Xfce starts it, manages
the screen; the script is the tray (see tray_watcher.py) and xdotool is the user's pointer. The
pointer arrives on the rail's gear and clicks in the same moment, before the web view has told GTK
the gear's "Settings" tooltip: the settings page opens under the pointer, and no tooltip naming
what was under the pointer before the click may show over it, also once GTK's hover delay has
passed (see assert_no_tooltip_after, which the KWin case shares). A later hover over another entry
of the rail still brings its tooltip. The settings page after the click is kept in
TESSALINE_TEST_ARTIFACT_DIR (panel-tooltip-after-click.png).
"""

import re
import subprocess
import sys
import time
import unittest

import app_tray_test
from app_tray_test import WHEN_SHOWN, Xfwm4Case
from tray_watcher import PATIENCE, GLib, artifact_path, wait_for_window

# Agrees to the terms that a fresh HOME's page asks for, once the page is shown, and waits until
# the panel has taken the height of the page without the terms; leaves `lookFor` (a thing found),
# `middle` (an element's middle in the page's coordinates), `rail` (the rail's entry of a name)
# and `heightTaken` to the script that follows.
#
# The rail's gear and help entry sit at its bottom, which follows the panel's height, and the
# panel takes a page's height some frames after the page drew it: the page asks for it
# (resize_quick), the application resizes its window, and then the viewport follows. An entry
# measured in between is where it was before (with the terms' dialog, which makes the panel
# taller, or on the shorter page before the settings), and the pointer sent there misses it.
# heightTaken() waits until no height request is on its way and the viewport has the height last
# asked for.
AGREE_SCRIPT = r"""
const bridge = window.webkit.messageHandlers.tessaline;
const postToBridge = bridge.postMessage.bind(bridge);
let heightAsked = null;
let heightsUnanswered = 0;
bridge.postMessage = (message) => {
  const reply = postToBridge(message);
  if (message.cmd === 'resize_quick') {
    heightAsked = message.args.height;
    heightsUnanswered += 1;
    reply.finally(() => { heightsUnanswered -= 1; });
  }
  return reply;
};
const lookFor = (find) => new Promise((resolve) => {
  const look = () => { const found = find(); if (found) resolve(found); else setTimeout(look, 50); };
  look();
});
const middle = (element) => {
  const box = element.getBoundingClientRect();
  return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
};
const rail = (name) => lookFor(() => document.querySelector(`.quick-rail button[aria-label="${name}"]`));
(await lookFor(() => document.querySelector('dialog.consent-dialog[open] input[type=checkbox]'))).click();
(await lookFor(() => [...document.querySelectorAll('button')].find(
  (b) => b.textContent.trim() === 'Agree and continue'))).click();
await lookFor(() => !document.querySelector('dialog.consent-dialog[open]'));
const heightTaken = async () => {
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  await lookFor(() => heightsUnanswered === 0 &&
    (heightAsked === null || window.innerHeight === heightAsked));
};
await heightTaken();
"""

# Agrees to the terms, then reports the middle of the rail's gear (in the page's coordinates) and,
# once the settings page is in view, painted and the panel has its height, its shortcut heading
# and the middle of the rail's help entry.
TOOLTIP_SCRIPT = WHEN_SHOWN + r"""
report('ready');
await shown();
""" + AGREE_SCRIPT + r"""
report({gear: middle(await rail('Settings'))});
const heading = await lookFor(() => [...document.querySelectorAll('h2, h3')].find(
  (h) => h.textContent === 'Keyboard shortcut'));
await heightTaken();
report({settings: heading.textContent, help: middle(await rail('Help'))});
"""

# Where the panel opened from a click on the item at (1500, 12) puts the page's top-left corner,
# and the page's width.
PAGE_ORIGIN = (1320, 6)
PAGE_WIDTH = 360


def tooltip_windows():
    """The tooltip windows the X server shows: mapped top-level windows of the tooltip type."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                          check=True, timeout=60).stdout
    shown = []
    for window in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.MULTILINE):
        kind = subprocess.run(["xprop", "-id", window, "_NET_WM_WINDOW_TYPE"],
                              capture_output=True, text=True, timeout=60).stdout
        if "_NET_WM_WINDOW_TYPE_TOOLTIP" not in kind:
            continue
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True,
                              timeout=60).stdout
        if "IsViewable" in info:
            shown.append(window)
    return shown


# How long GTK waits for the pointer to rest before it shows a tooltip (its hover delay); while
# the user browses tooltips it shows the next one sooner.
TOOLTIP_DELAY = 0.5


def assert_no_tooltip_after(case, since, client, what):
    """Fails `case`, saying `what`, when a tooltip shows before GTK's hover delay has passed twice
    over since `since` (a time.monotonic() taken after the event that could start one) and the
    application's main loop has turned since then: its item `client` answers from that loop,
    after any timer that came due before."""
    deadline = since + 2 * TOOLTIP_DELAY
    while True:
        case.assertEqual(tooltip_windows(), [], what)
        if time.monotonic() > deadline:
            break
        GLib.MainContext.default().iteration(False)
        time.sleep(0.05)
    # A timer due by now runs before the first answer; what it showed reaches the X server by
    # the last.
    for _ in range(3):
        client.properties()
    case.assertEqual(tooltip_windows(), [], what)


def wait_until(condition, what):
    """Waits, at most PATIENCE seconds, until condition() holds; fails saying `what` did not
    happen."""
    deadline = time.monotonic() + PATIENCE
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(what)
        GLib.MainContext.default().iteration(False)
        time.sleep(0.05)


def pointer_to(x, y):
    """Moves the pointer to (x, y) of the page as a hand does: a few pixels at a time."""
    where = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True,
                           check=True, timeout=60).stdout
    start = [int(n) for n in re.findall(r"[xy]:(-?\d+)", where)[:2]]
    end = (PAGE_ORIGIN[0] + x, PAGE_ORIGIN[1] + y)
    steps = max(1, max(abs(end[0] - start[0]), abs(end[1] - start[1])) // 8)
    for step in range(1, steps + 1):
        subprocess.run(["xdotool", "mousemove",
                        str(start[0] + (end[0] - start[0]) * step // steps),
                        str(start[1] + (end[1] - start[1]) * step // steps)],
                       check=True, timeout=60)


class TooltipAfterAClick(Xfwm4Case):
    page_script = TOOLTIP_SCRIPT

    def test_a_click_as_the_pointer_arrives_leaves_no_tooltip_over_what_it_opened(self):
        self.assertEqual(self.app.next_report(), "ready")
        # The pointer starts away from where the panel opens.
        subprocess.run(["xdotool", "mousemove", "200", "600"], check=True, timeout=60)
        self.client.activate(1500, 12)
        wait_for_window((True, None, None, None, None), "after the click on the item")
        places = self.app.next_report()

        # The pointer crosses the page, then reaches the gear and clicks at once: the settings
        # page opens under it. From the click until the page is painted and kept, no tooltip may
        # show.
        pointer_to(PAGE_WIDTH // 2, 40)
        x, y = places["gear"]
        subprocess.run(["xdotool", "mousemove", str(PAGE_ORIGIN[0] + x), str(PAGE_ORIGIN[1] + y),
                        "click", "1"], check=True, timeout=60)
        opened = self.app.next_report()
        opened_at = time.monotonic()
        self.assertEqual(opened["settings"], "Keyboard shortcut")
        # The panel takes the page's new height a frame or two after the page drew it.
        picture = artifact_path("panel-tooltip-after-click.png")
        pixels = [None]

        def settled():
            subprocess.run(["import", "-window", "root", "-crop", "640x1080+1280+0", "+repage",
                            "png:" + picture], check=True, timeout=60)
            now = subprocess.run(["convert", picture, "rgb:-"], capture_output=True,
                                 check=True, timeout=60).stdout
            same, pixels[0] = now == pixels[0], now
            return same
        wait_until(settled, "the panel did not settle after the settings page opened")
        assert_no_tooltip_after(self, opened_at, self.client,
                                "a tooltip shows over the settings page opened by the click")

        # Tooltips come back once the pointer moves on: on the help entry again.
        pointer_to(*opened["help"])
        wait_until(tooltip_windows, "no tooltip came on the help entry after the click")
        self.client.click_menu("Quit Tessaline")
        self.assertEqual(self.app.exit_status(), 0)


if __name__ == "__main__":
    app_tray_test.APP = sys.argv.pop(1)
    unittest.main(verbosity=2)
