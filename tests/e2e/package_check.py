#!/usr/bin/python3
"""The Debian package's Tessaline as a user who installed it starts it: /usr/bin/tessaline
registers its status item with the test tray and quits from the item's menu with status 0. While
it runs: its first start, from an installed place, switched start at login on with an autostart
entry that starts /usr/bin/tessaline and names it in TryExec, and its windows carry the class that the installed desktop
entry names in StartupWMClass.

Runs in a session of its own with a virtual display (own_session.py) from the repository's root,
after apt installed the package (package_check.sh).
"""

import os
import subprocess

from run_command_check import Tray, fail, start_and_quit

PROGRAM = "/usr/bin/tessaline"
ENTRY = "/usr/share/applications/app.tessaline.desktop.desktop"


def desktop_entry(path):
    """The keys of a desktop entry's [Desktop Entry] group."""
    keys, in_group = {}, False
    with open(path, encoding="utf-8") as entry:
        for line in entry.read().splitlines():
            if line.startswith("["):
                in_group = line == "[Desktop Entry]"
            elif in_group and "=" in line:
                key, value = line.split("=", 1)
                keys[key.strip()] = value.strip()
    return keys


def window_classes(pid):
    """The class part of WM_CLASS of every X window of process `pid`."""
    windows = subprocess.run(["xdotool", "search", "--pid", str(pid)], capture_output=True,
                             text=True).stdout.split()
    classes = set()
    for window in windows:
        line = subprocess.run(["xprop", "-id", window, "WM_CLASS"], capture_output=True,
                              text=True).stdout
        if "=" in line:
            classes.add(line.split("=", 1)[1].split(",")[-1].strip().strip('"'))
    return classes


def inspect(home, pid):
    what = PROGRAM
    autostart = os.path.join(home, ".config", "autostart", "app.tessaline.desktop.desktop")
    if not os.path.exists(autostart):
        fail(what, "the first start of the installed copy did not switch start at login on")
    if desktop_entry(autostart).get("Exec") != f'"{PROGRAM}"':
        fail(what, f"the autostart entry starts {desktop_entry(autostart).get('Exec')}, not {PROGRAM}")
    # Once the package is removed the entry stays in the home folder: the session passes over it
    # because its TryExec program is gone.
    if desktop_entry(autostart).get("TryExec") != PROGRAM:
        fail(what, f"the autostart entry tries {desktop_entry(autostart).get('TryExec')}, not {PROGRAM}")
    wanted = desktop_entry(ENTRY).get("StartupWMClass")
    classes = window_classes(pid)
    if not classes or classes != {wanted}:
        fail(what, f"the windows' class is {sorted(classes)}, the desktop entry names {wanted!r}")


def main():
    start_and_quit(Tray(), [PROGRAM], PROGRAM, inspect)
    print(f"{PROGRAM} started, switched start at login on for itself, showed windows of the class "
          "its desktop entry names, registered its status item and quit with status 0")


if __name__ == "__main__":
    main()
