#!/usr/bin/python3
"""The README's start command, scripts/run, run as a new user runs it: it installs what is
missing, builds the release flavour and starts Tessaline, whose status item then registers with
the test tray (tray_watcher.py); a click on the item menu's quit entry ends it with status 0.
Run again with nothing changed, it builds nothing (no page build, ninja has no work) and starts
Tessaline; after a page source (in ui/ or a JSON table of src/ that the page imports) is touched,
it builds and embeds the page again.

Runs in a session of its own with a virtual display (own_session.py) from the repository's root.
The build keeps the caller's compiler and npm caches; Tessaline itself gets a fresh home folder, so
it reads and writes nothing of the caller's and, without the user's consent in that home, reads no
usage.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from tray_watcher import PATIENCE, Gio, GLib, ItemClient, Watcher, pump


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


def fail(what, message):
    print(f"{what}: {message}", file=sys.stderr)
    sys.exit(1)


def wait_and_quit(run, bus, watcher, executable, what, inspect):
    # Installing and building take what they take; the program the command ends in must then be
    # Tessaline (a script replaces itself with it), and its item must register.
    while running_program(run.pid) != executable:
        if run.poll() is not None:
            fail(what, f"ended with status {run.returncode} before it started {executable}")
        time.sleep(0.2)
    pump(lambda: watcher.items or run.poll() is not None, "the status item to register")
    if not watcher.items:
        fail(what, f"Tessaline ended with status {run.returncode} before its status item registered")

    client = ItemClient(bus, watcher.items[0])
    if client.properties()["Id"] != "tessaline":
        fail(what, "the registered status item is not Tessaline's")
    inspect()
    client.click_menu("Quit Tessaline")
    deadline = time.monotonic() + PATIENCE
    while run.poll() is None:
        if time.monotonic() > deadline:
            fail(what, "Tessaline did not quit from its menu")
        GLib.MainContext.default().iteration(False)
        time.sleep(0.05)
    if run.returncode != 0:
        fail(what, f"Tessaline quit with status {run.returncode}")


class Tray:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.watcher = Watcher(self.bus)


def start_and_quit(tray, command, executable, inspect=lambda home, pid: None):
    """Runs `command` (which ends as `executable`) with a fresh home folder until Tessaline's status
    item registers, calls inspect(home, pid) while it runs, quits it from the item's menu and returns
    what the command printed."""
    what = command[0]
    bus, watcher = tray.bus, tray.watcher
    watcher.items.clear()
    printed = []

    def pass_on(stream):
        # Shown as it comes, for a long first build; kept for the caller.
        for line in stream:
            sys.stdout.write(line)
            sys.stdout.flush()
            printed.append(line)

    with tempfile.TemporaryDirectory() as home:
        runtime = os.path.join(home, "run")
        os.mkdir(runtime, 0o700)
        # A user's own run: nothing of a test run's page build applies.
        env = {key: value for key, value in os.environ.items()
               if not key.startswith("XDG_") and key not in ("HOME", "TESSALINE_PAGE_FRESH")}
        env.update(cache_settings(), HOME=home, XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1")
        # In a process group of its own, so that a failed check also ends what it started.
        run = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, errors="replace",
                               start_new_session=True)
        reader = threading.Thread(target=pass_on, args=(run.stdout,), daemon=True)
        reader.start()
        try:
            wait_and_quit(run, bus, watcher, executable, what, lambda: inspect(home, run.pid))
        finally:
            if run.poll() is None:
                os.killpg(run.pid, signal.SIGKILL)
                run.wait()
            reader.join(PATIENCE)
    return "".join(printed)


def main():
    executable = os.path.realpath("build-release/src/tessaline")
    tray = Tray()
    start_and_quit(tray, ["scripts/run"], executable)
    print("scripts/run started Tessaline, its status item registered, and it quit with status 0")

    # Nothing changed: no page build, no compile, no link.
    printed = start_and_quit(tray, ["scripts/run"], executable)
    for needed in ("== page (ui/): up to date", "ninja: no work to do."):
        if needed not in printed:
            fail("scripts/run again", f"built something with nothing changed (no \"{needed}\")")
    print("scripts/run with nothing changed built nothing and started Tessaline")

    # A touched page source, in ui/ or a table the page shares with the core: the page is built
    # and embedded again.
    for source in ("ui/index.html", "src/providers/catalog/provider_catalog.json"):
        os.utime(source)
        printed = start_and_quit(tray, ["scripts/run"], executable)
        for needed in ("== page (ui/)\n", "vite build", "Embedding the page"):
            if needed not in printed:
                fail(f"scripts/run after touching {source}", f"did not rebuild (no \"{needed}\")")
        print(f"scripts/run after {source} was touched built and embedded the page again")


if __name__ == "__main__":
    main()
