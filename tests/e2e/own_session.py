#!/usr/bin/python3
"""Runs a desktop test in a session of its own, and ends everything the test started.

    own_session.py [--screen WxHxD] [--log-dir DIR] [--caller-home] -- COMMAND [ARG...]

The session is a fresh folder with a home and a runtime folder of its own (HOME, XDG_RUNTIME_DIR,
XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, MESA_SHADER_CACHE_DIR and TMPDIR
point into it; the test gets a temporary folder of its own there, which must be empty when it
ends). The folder is made in the caller's temporary folder when that is short, else in the
system's, so that every socket below it fits whatever TMPDIR is. It holds a session bus that starts
the installed desktop services on demand (but not the document portal, which mounts a file system
in the runtime folder and may wait on one a killed run left) and, with --screen, a virtual X
display (Xvfb). The bus, the display and every service the bus starts run in that folder and write
into the session's log, not on the test's output: a service that lingers cannot hold the pipe the
test runner reads. With --caller-home the command itself keeps the caller's home folders (a build
needs its caches); the services still get the session's.

This script adopts every orphan below it (it is their subreaper): when the command ends, or this
script is told to stop, whatever the command left running is ended, first asked, then killed, then
the bus and the display, and the folder goes with them, as does a compiled keymap an X server of
the session left in the system's temporary folder. It reads only its own subtree in /proc, and no
read of a process held in the kernel holds it. The exit status is the command's (128 + N when a
signal N ended it; 1 when it passed but left something in its temporary folder). The session's log,
named after the command, is kept in --log-dir (by default it goes with the folder); when the
command fails its last lines are shown on standard error.
"""

import argparse
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUS_CONFIG = os.path.join(SOURCE_DIR, "tests/fixtures/desktop_session_bus.conf")
# How long the session's processes get to end when asked, and again after they are killed.
END_PATIENCE = 10.0
# How long the bus and the display get to come up on a loaded machine.
START_PATIENCE = 90.0
LOG_TAIL_LINES = 40
# The virtual displays' numbers: above those a desktop's own servers usually take.
FIRST_DISPLAY = 90
DISPLAYS_TRIED = 400
# The session's folder, and the test's temporary folder in it.
SESSION_PREFIX = "tessaline-session-"
TEST_TMP = "t"
# The deepest socket any test makes below its temporary folder: a desktop test's Wayland display
# (tests/e2e/desktop_etest.cpp) in the runtime folder of a home in a folder of the test program's
# own (tests/fixtures/temp_dir.cpp). The session's own sockets (the bus's, a keyring's) and those
# of the compositors the tests start lie higher up.
DEEPEST_TEST_SOCKET = "tessaline-test-XXXXXX/XXXXXX/home/run/tessaline-test-no-compositor"
# A socket's path holds at most 107 bytes (sun_path's 108 with the null terminator).
SOCKET_PATH_MAX = 107
# The session's folder goes into the caller's temporary folder when that is at most this long,
# else into the system's (/tmp): the deepest socket must fit whatever TMPDIR is. tempfile names
# the session's folder with 8 random letters.
SHORT_TMPDIR = SOCKET_PATH_MAX - len(
    os.path.join("/" + SESSION_PREFIX + "X" * 8, TEST_TMP, DEEPEST_TEST_SOCKET))
# Where X servers keep their lock files and write their compiled keymaps (server-N.xkm),
# whatever TMPDIR says.
X_TMP = "/tmp"

# How long a read of a process's /proc entry may take before the process counts as held.
READ_BOUND = 2.0

PR_SET_CHILD_SUBREAPER = 36
PR_SET_PDEATHSIG = 1


def prctl(option, value):
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(option, value, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), f"prctl({option}) failed")


def die_with_this_script():
    """Run in a child before it executes: killed when this script dies, however it dies."""
    prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Stopped(Exception):
    """This script was told to stop (ctest's time limit, an interrupted run)."""

    def __init__(self, signum):
        super().__init__(signal.Signals(signum).name)
        self.signum = signum


def on_stop_signal(signum, _frame):
    raise Stopped(signum)


def read_within(path, bound=READ_BOUND):
    """The text of a /proc file, or None when the read does not answer within `bound` seconds
    (a process held in the kernel, in an exec from a stalled file system, can hold a reader of
    its entries for ever): the read goes on in a thread of its own, which is left behind.
    OSError when the file cannot be read (the process is gone)."""
    result = {}

    def read():
        try:
            with open(path) as source:
                result["text"] = source.read()
        except OSError as error:
            result["error"] = error

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    reader.join(bound)
    if reader.is_alive():
        return None
    if "error" in result:
        raise result["error"]
    return result["text"]


def children_of(pid):
    """The children of `pid`, from its threads' lists of children: only this script's own
    subtree is read, never another process of the machine."""
    try:
        threads = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return []
    found = []
    for thread in threads:
        try:
            text = read_within(f"/proc/{pid}/task/{thread}/children")
        except OSError:
            continue
        if text:
            found.extend(int(word) for word in text.split())
    return found


def descendants(spared=()):
    """Every living process below this one (the zombies this script has not reaped yet
    included), children before their children, but `spared` and what is below them."""
    found, frontier, seen = [], [os.getpid()], {os.getpid(), *spared}
    while frontier:
        below = [child for pid in frontier for child in children_of(pid) if child not in seen]
        seen.update(below)
        found.extend(below)
        frontier = below
    return found


def reap():
    """Collects every child that has ended; the pids and statuses collected."""
    ended = {}
    while True:
        try:
            pid, status = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return ended
        if pid == 0:
            return ended
        ended[pid] = status


def end_everything_below(log, spared=(), only=None):
    """Asks every process below this one but `spared` and what is below them (or `only` these,
    not what is below them) to end (SIGTERM), kills what is left after the patience (SIGKILL),
    and reaps them. Orphans come to this script, which is their subreaper, so none escapes by
    leaving its parent."""

    def targets():
        return descendants(spared) if only is None else only

    for signum in (signal.SIGTERM, signal.SIGKILL):
        deadline = time.monotonic() + END_PATIENCE
        signalled = set()
        while True:
            reap()
            living = [pid for pid in targets() if not has_ended(pid)]
            if not living:
                reap()
                return
            for pid in living:
                if pid not in signalled:
                    signalled.add(pid)
                    try:
                        os.kill(pid, signum)
                    except ProcessLookupError:
                        pass
            if time.monotonic() > deadline:
                break
            time.sleep(0.05)
    left = [f"{pid} {process_name(pid)}" for pid in targets() if not has_ended(pid)]
    if left:
        log.write(f"own_session: still running after SIGKILL: {', '.join(left)}\n")
        print(f"own_session: could not end {', '.join(left)}", file=sys.stderr)


def has_ended(pid):
    """Whether the process has ended (a zombie whose parent has not collected it has). One whose
    entry does not answer is held in the kernel: living."""
    try:
        line = read_within(f"/proc/{pid}/stat")
    except OSError:
        return True
    if line is None:
        return False
    return line[line.rindex(")") + 2] in "ZX"


def process_name(pid):
    try:
        return (read_within(f"/proc/{pid}/comm") or "?").strip()
    except OSError:
        return "?"


def unmount_below(folder):
    """Detaches what is still mounted in the session's folder (a FUSE mount whose server was
    killed), deepest first, so that the folder can go."""
    with open("/proc/self/mountinfo") as mounts:
        points = [line.split()[4].encode().decode("unicode_escape") for line in mounts]
    for point in sorted((p for p in points if p.startswith(folder + "/")), key=len,
                        reverse=True):
        for tool in ("fusermount3", "fusermount", "umount"):
            if shutil.which(tool):
                args = [tool, "-u", "-z", point] if tool != "umount" else [tool, "-l", point]
                if subprocess.run(args, capture_output=True).returncode == 0:
                    break


def log_name(command):
    """A file name for the log of `command`: the names of its program and scripts, and those of
    its other arguments that are plain words (a test's name, a case's)."""
    parts = []
    for arg in command:
        if "/" in arg:
            base = os.path.basename(arg)
            if base.endswith(".py") or not parts:
                parts.append(base.removesuffix(".py"))
        elif arg.startswith("--gtest_filter="):
            parts.append(arg.removeprefix("--gtest_filter="))
        elif re.fullmatch(r"[A-Za-z0-9_.:+][A-Za-z0-9_.:+-]{0,79}", arg):
            parts.append(arg)
    name = re.sub(r"[^A-Za-z0-9_.+-]+", "_", ".".join(parts)).strip("._")
    return (name[:150] or "session") + ".log"


def start_server(argv, env, log, what):
    """Starts a server of the session that writes a line on the descriptor argv names as "{fd}"
    once it accepts clients (its display number, its address); the process and that line."""
    reading, writing = os.pipe()
    server = subprocess.Popen([arg.replace("{fd}", str(writing)) for arg in argv], env=env,
                              stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                              pass_fds=(writing,), preexec_fn=die_with_this_script)
    os.close(writing)
    return server, read_line(reading, server, what)


def read_line(fd, process, what):
    """The first line `process` writes on `fd`, within the start patience."""
    deadline = time.monotonic() + START_PATIENCE
    data = b""
    os.set_blocking(fd, False)
    try:
        while b"\n" not in data:
            if time.monotonic() > deadline:
                raise RuntimeError(f"{what} did not start")
            try:
                chunk = os.read(fd, 256)
            except BlockingIOError:
                if process.poll() is not None:
                    raise RuntimeError(f"{what} ended with status {process.returncode}")
                time.sleep(0.02)
                continue
            if not chunk:
                raise RuntimeError(f"{what} ended with status {process.wait()}")
            data += chunk
    finally:
        os.close(fd)
    return data.decode().split("\n")[0].strip()


def session_base():
    """Where the session's folder goes: the caller's temporary folder when it leaves room for
    the sockets below it, else the system's."""
    caller = tempfile.gettempdir()
    return caller if len(caller) <= SHORT_TMPDIR else "/tmp"


def session_folders(folder):
    """The session's home folders, made in `folder`, as environment variables. Mesa's shader
    cache goes into the session's cache too (Mesa takes the home from the password database)."""
    home = os.path.join(folder, "home")
    places = {"HOME": home, "XDG_CACHE_HOME": os.path.join(home, ".cache"),
              "XDG_CONFIG_HOME": os.path.join(home, ".config"),
              "XDG_DATA_HOME": os.path.join(home, ".local/share"),
              "XDG_STATE_HOME": os.path.join(home, ".local/state"),
              "XDG_RUNTIME_DIR": os.path.join(folder, "run"),
              "TMPDIR": os.path.join(folder, "tmp"),
              "MESA_SHADER_CACHE_DIR": os.path.join(home, ".cache/mesa_shader_cache")}
    for path in places.values():
        os.makedirs(path)
    os.chmod(home, 0o700)
    os.chmod(places["XDG_RUNTIME_DIR"], 0o700)
    return places


def keymaps():
    """The compiled keymaps X servers left in the system's temporary folder."""
    try:
        return {name for name in os.listdir(X_TMP) if re.fullmatch(r"server-\d+\.xkm", name)}
    except OSError:
        return set()


def lock_holder(number):
    """The pid a display's lock file names, or None."""
    try:
        with open(f"{X_TMP}/.X{number}-lock") as lock:
            return int(lock.read().strip())
    except (OSError, ValueError):
        return None


def displays_of(pids):
    """The displays whose lock files name one of `pids`: the X servers of the session (an
    XWayland a compositor of the test started, whose lock the compositor writes)."""
    numbers = set()
    try:
        names = os.listdir(X_TMP)
    except OSError:
        return numbers
    for name in names:
        found = re.fullmatch(r"\.X(\d+)-lock", name)
        if found and lock_holder(found.group(1)) in pids:
            numbers.add(found.group(1))
    return numbers


def display_in_use(number):
    """Whether a living X server holds the display's lock file."""
    pid = lock_holder(number)
    if pid is None:
        return False
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def remove_dead_keymaps(before, displays, log):
    """Removes the compiled keymaps of the session's `displays` that appeared since `before`
    and that no X server holds any more: an X server that dies while it loads its keymap
    leaves server-N.xkm behind."""
    for name in sorted(keymaps() - before):
        number = name.removeprefix("server-").removesuffix(".xkm")
        if number in displays and not display_in_use(number):
            log.write(f"own_session: removing {X_TMP}/{name}, left by an X server that ended\n")
            try:
                os.unlink(os.path.join(X_TMP, name))
            except FileNotFoundError:
                pass


class Session:
    """The servers of a session, started in `folder`, and the test run in it."""

    def __init__(self, options, log, folder):
        self.options, self.log = options, log
        self.places = session_folders(folder)
        # The test's own temporary folder, looked at when the session ends. Open to all: a
        # desktop test runs a compositor as another user from a folder in it.
        self.test_tmp = os.path.join(folder, TEST_TMP)
        os.mkdir(self.test_tmp)
        os.chmod(self.test_tmp, 0o755)
        self.servers = []
        self.display_lock = None
        # The display numbers of the session's X servers, its own and those its test started.
        self.displays = set()

    def run(self):
        """Starts the session's servers and the command; the command's exit status."""
        inherited = {key: value for key, value in os.environ.items()
                     if key not in self.places and key not in (
                         "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS")}
        services = dict(inherited, **self.places)
        if self.options.screen:
            display, number = self.start_display(services)
            self.servers.append(display.pid)
            services["DISPLAY"] = ":" + number
        bus, address = start_server(
            ["dbus-daemon", "--config-file=" + BUS_CONFIG, "--nofork", "--nopidfile",
             "--address=unix:dir=" + self.places["TMPDIR"], "--print-address={fd}"], services,
            self.log, "the session bus")
        self.servers.append(bus.pid)
        services["DBUS_SESSION_BUS_ADDRESS"] = address
        command_env = dict(services, TMPDIR=self.test_tmp)
        if self.options.caller_home:
            for key in self.places:
                if key != "TMPDIR":
                    command_env.pop(key, None)
                    if key in os.environ:
                        command_env[key] = os.environ[key]
        test = subprocess.Popen(self.options.command, env=command_env,
                                preexec_fn=die_with_this_script)
        while True:
            pid, status = os.waitpid(-1, 0)
            if pid == test.pid:
                code = os.waitstatus_to_exitcode(status)
                return code if code >= 0 else 128 - code

    def start_display(self, services):
        """Starts Xvfb on a display number this session holds the lock of. Xvfb given
        -displayfd writes no lock file, and the compositors that start XWayland (KWin, mutter,
        sway) choose their display by the lock files alone: without one, an XWayland of a test
        running beside this one could take this display's number and its clients."""
        for number in range(FIRST_DISPLAY, FIRST_DISPLAY + DISPLAYS_TRIED):
            lock = f"/tmp/.X{number}-lock"
            try:
                fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            with os.fdopen(fd, "w") as text:
                text.write(f"{os.getpid():10d}\n")
            self.display_lock = lock
            self.displays.add(str(number))
            try:
                return start_server(
                    ["Xvfb", f":{number}", "-displayfd", "{fd}", "-screen", "0",
                     self.options.screen, "-nolisten", "tcp"], services, self.log,
                    "the virtual display")
            except RuntimeError as error:
                # A server that keeps no lock has the number: the next one.
                self.log.write(f"own_session: display :{number}: {error}\n")
                os.unlink(lock)
                self.display_lock = None
                self.displays.discard(str(number))
        raise RuntimeError("no free display number for the virtual display")

    def end(self):
        """Ends what the test and the services left, then the bus and the display, so that
        none of them is left without its server, then what is left; then gives the display's
        number back. What a server runs is its own until the server has ended: the display
        compiles its keymap anew (xkbcomp) when its last client leaves, and dies when that is
        killed, leaving the compiled keymap behind."""
        self.displays |= displays_of(set(descendants()))
        end_everything_below(self.log, spared=self.servers)
        end_everything_below(self.log, only=self.servers)
        end_everything_below(self.log)
        if self.display_lock is not None:
            os.unlink(self.display_lock)
            self.display_lock = None

    def left_by_the_test(self):
        """What the test left in its temporary folder."""
        try:
            return sorted(os.listdir(self.test_tmp))
        except OSError:
            return []


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--screen", help="start a virtual X display of this size (WxHxD)")
    parser.add_argument("--log-dir", help="keep the session's log in this folder")
    parser.add_argument("--caller-home", action="store_true",
                        help="the command keeps the caller's home folders")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    if options.command[:1] == ["--"]:
        options.command = options.command[1:]
    if not options.command:
        parser.error("no command")

    prctl(PR_SET_CHILD_SUBREAPER, 1)
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, on_stop_signal)
    keymaps_before = keymaps()
    folder = tempfile.mkdtemp(prefix=SESSION_PREFIX, dir=session_base())
    os.chmod(folder, 0o755)
    log_dir = options.log_dir or folder
    os.makedirs(log_dir, exist_ok=True)
    log_path = os.path.join(log_dir, log_name(options.command))
    status = 1
    with open(log_path, "w") as log:
        session = None
        try:
            session = Session(options, log, folder)
            status = session.run()
        except Stopped as stop:
            log.write(f"own_session: stopped by {stop}\n")
            status = 128 + stop.signum
        except (OSError, RuntimeError) as error:
            print(f"own_session: {error}", file=sys.stderr)
        finally:
            # Nothing stops the ending from here on.
            for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                signal.signal(signum, signal.SIG_IGN)
            log.flush()
            if session is not None:
                session.end()
            else:
                end_everything_below(log)
        if session is not None:
            remove_dead_keymaps(keymaps_before, session.displays, log)
        unmount_below(folder)
        left = session.left_by_the_test() if session is not None else []
        if left:
            print("own_session: the test left this in its temporary folder: " + ", ".join(left),
                  file=sys.stderr)
            log.write(f"own_session: the test left {', '.join(left)}\n")
            status = status or 1
    if status != 0:
        with open(log_path, errors="replace") as log:
            tail = log.readlines()[-LOG_TAIL_LINES:]
        if tail:
            print(f"own_session: the last lines of the session's log ({log_path}):",
                  file=sys.stderr)
            sys.stderr.write("".join(tail))
    shutil.rmtree(folder, ignore_errors=True)
    sys.exit(status)


if __name__ == "__main__":
    main()
