#!/usr/bin/python3
"""The README's start command, scripts/run, run as a new user runs it: it installs what is
missing, builds the release flavour and starts Tessaline, whose status item then registers with
the test tray (tray_watcher.py); a click on the item menu's quit entry ends it with status 0.

Runs under `xvfb-run -a dbus-run-session --` from the repository's root. The build keeps the
caller's compiler and npm caches; Tessaline itself gets a fresh home folder, so it reads and
writes nothing of the caller's and, without the user's consent in that home, reads no usage.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from tray_watcher import PATIENCE, Gio, GLib, ItemClient, Watcher, pump

EXECUTABLE = os.path.realpath("build-release/src/tessaline")


def cache_settings():
    """The caller's build caches, which a fresh home folder would otherwise hide."""
    settings = {}
    if "CCACHE_DIR" not in os.environ and shutil.which("ccache"):
        settings["CCACHE_DIR"] = subprocess.run(["ccache", "-k", "cache_dir"], capture_output=True,
                                                text=True, check=True).stdout.strip()
    if "npm_config_cache" not in os.environ and shutil.which("npm"):
        settings["npm_config_cache"] = subprocess.run(["npm", "config", "get", "cache"],
                                                      capture_output=True, text=True,
                                                      check=True).stdout.strip()
    return settings


def running_program(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return None


def fail(message):
    print("scripts/run: " + message, file=sys.stderr)
    sys.exit(1)


def check(run, bus, watcher):
    # Installing and building take what they take; the program the script ends in must then be
    # Tessaline (the script replaces itself with it), and its item must register.
    while running_program(run.pid) != EXECUTABLE:
        if run.poll() is not None:
            fail(f"ended with status {run.returncode} before it started {EXECUTABLE}")
        time.sleep(0.2)
    pump(lambda: watcher.items or run.poll() is not None, "the status item to register")
    if not watcher.items:
        fail(f"Tessaline ended with status {run.returncode} before its status item registered")

    client = ItemClient(bus, watcher.items[0])
    if client.properties()["Id"] != "tessaline":
        fail("the registered status item is not Tessaline's")
    client.click_menu("Quit Tessaline")
    deadline = time.monotonic() + PATIENCE
    while run.poll() is None:
        if time.monotonic() > deadline:
            fail("Tessaline did not quit from its menu")
        GLib.MainContext.default().iteration(False)
        time.sleep(0.05)
    if run.returncode != 0:
        fail(f"Tessaline quit with status {run.returncode}")


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    watcher = Watcher(bus)
    with tempfile.TemporaryDirectory() as home:
        runtime = os.path.join(home, "run")
        os.mkdir(runtime, 0o700)
        env = {key: value for key, value in os.environ.items()
               if not key.startswith("XDG_") and key != "HOME"}
        env.update(cache_settings(), HOME=home, XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1")
        # In a process group of its own, so that a failed check also ends what it started.
        run = subprocess.Popen(["scripts/run"], env=env, stdin=subprocess.DEVNULL,
                               start_new_session=True)
        try:
            check(run, bus, watcher)
        finally:
            if run.poll() is None:
                os.killpg(run.pid, signal.SIGKILL)
                run.wait()
    watcher.close()
    print("scripts/run started Tessaline, its status item registered, and it quit with status 0")

if __name__ == "__main__":
    main()
