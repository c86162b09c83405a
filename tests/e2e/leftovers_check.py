#!/usr/bin/python3
"""Names what a test run left in the system's temporary folder and in the user's home folders.

    leftovers_check.py --list BEFORE FOLDER...              (when the run begins)
    leftovers_check.py [--spare PATH]... BEFORE FOLDER...   (when it has ended)

The first form writes to BEFORE the FOLDERs that exist and what is in them, three levels down
(in a temporary folder two, the second only in the folders shared for sockets, such as
.X11-unix), each path ended by a NUL. The second names what is new since then:
every path below a FOLDER, as far down, that is not in BEFORE, and a FOLDER that did not exist
then. What is in a new folder is not named besides it, nor what is below
a spared PATH (the user's caches the run writes into on purpose: ccache's, npm's). Mount points
are not entered (a stalled file system would hold the check), nor another run's own folder.

The machine goes on while the run runs (the user's desktop, other builds, another run of these
tests), so only what the run can have made is named: an entry of this user, or of a user that no
longer exists (a test's temporary user), that no living process holds (open, mapped, its working
folder, a socket it listens on, or named in its arguments or environment) for a few seconds on
end. This check and the processes it runs under (the run itself) do not count: their arguments
and environment name the very folders checked. A process whose /proc entries do not answer within
a bound (one held in the kernel) is passed over and said so. What the check cannot tell apart is
another program's own entry that nothing refers to for that long (a browser test started by hand
with the system's temporary folder): it is named too. The exit status is 1 when something is
named, 0 otherwise.
"""

import os
import pwd
import re
import sys
import tempfile
import threading
import time

# The folder a run of the test command keeps its own things in; another run's is its own to check.
RUN_FOLDER = re.compile(r"tessaline-run-[A-Za-z0-9]{6}")
# What other programs have in the temporary folder for a moment (a compiler's files between its
# steps) goes within this time; what the run left stays.
SETTLE_SECONDS = 5.0
# How far below each folder entries are listed: in a home folder three levels (a cache's entries
# are often two folders below it); in a temporary folder two, but the second only in the folders
# every program shares for its sockets (an X server's in .X11-unix): the other folders there are
# other programs' own, which they write into as they please while the run goes on.
DEPTH = 3
TEMPORARY_DEPTH = 2
SHARED_SOCKET_FOLDER = re.compile(r"\.[A-Za-z0-9]+-unix")
# How long reading what one process holds, or looking at one path, may take.
READ_BOUND = 2.0


def within(bound, work, *args):
    """`work(*args)` in a thread of its own: (True, its value) when it ended within `bound`
    seconds, (False, None) when it is still held (in the kernel, by a stalled file system); the
    thread is then left behind. Its OSError is raised here."""
    result = {}

    def run():
        try:
            result["value"] = work(*args)
        except OSError as error:
            result["error"] = error

    worker = threading.Thread(target=run, daemon=True)
    worker.start()
    worker.join(bound)
    if worker.is_alive():
        return False, None
    if "error" in result:
        raise result["error"]
    return True, result["value"]


def mount_points():
    with open("/proc/self/mountinfo") as mounts:
        return {line.split()[4].encode().decode("unicode_escape") for line in mounts}


def walk(folder, depth, mounts, spared=(), enter=lambda entry: True):
    """The paths below `folder`, `depth` levels down, without entering a mount point, another
    run's folder, a spared path, a symbolic link or, right below `folder`, a folder that `enter`
    refuses."""
    found = []
    try:
        entries = list(os.scandir(folder))
    except OSError:
        return found
    for entry in entries:
        if RUN_FOLDER.fullmatch(entry.name) or entry.path in spared:
            continue
        found.append(entry.path)
        if (depth > 1 and entry.path not in mounts and entry.is_dir(follow_symlinks=False)
                and enter(entry)):
            found.extend(walk(entry.path, depth - 1, mounts, spared))
    return found


def listing(folders, spared=()):
    """The folders that exist and the paths below them."""
    mounts = mount_points()
    paths = []
    temporary = {"/tmp", "/var/tmp", os.path.normpath(tempfile.gettempdir())}
    for folder in dict.fromkeys(os.path.normpath(f) for f in folders):
        if os.path.isdir(folder):
            paths.append(folder)
            if folder in temporary:
                paths.extend(walk(folder, TEMPORARY_DEPTH, mounts, spared,
                                  lambda entry: SHARED_SOCKET_FOLDER.fullmatch(entry.name)))
            else:
                paths.extend(walk(folder, DEPTH, mounts, spared))
    return list(dict.fromkeys(paths))


def the_run():
    """This process and those it runs under."""
    pids, pid = set(), os.getpid()
    while pid > 0 and pid not in pids:
        pids.add(pid)
        try:
            with open(f"/proc/{pid}/stat") as stat:
                line = stat.read()
        except OSError:
            break
        # "pid (comm) state ppid ...": comm may hold spaces and parentheses.
        pid = int(line[line.rindex(")") + 2:].split()[1])
    return pids


def paths_of(pid, words_too):
    """The paths process `pid` holds: its folders, open files, mappings and, with `words_too`,
    the paths its arguments and environment name (a browser's profile folder, a linker's
    response file, a TMPDIR)."""
    held = set()
    base = f"/proc/{pid}"
    for link in ("cwd", "root"):
        try:
            held.add(os.readlink(f"{base}/{link}"))
        except OSError:
            pass
    try:
        for fd in os.listdir(f"{base}/fd"):
            try:
                held.add(os.readlink(f"{base}/fd/{fd}"))
            except OSError:
                pass
    except OSError:
        pass
    try:
        with open(f"{base}/maps") as maps:
            for line in maps:
                fields = line.split(maxsplit=5)
                if len(fields) == 6 and fields[5].startswith("/"):
                    held.add(fields[5].strip())
    except OSError:
        pass
    if words_too:
        for words, split in (("cmdline", False), ("environ", True)):
            try:
                with open(f"{base}/{words}", "rb") as source:
                    for word in source.read().split(b"\0"):
                        word = word.decode(errors="surrogateescape")
                        if split:
                            word = word.partition("=")[2]
                        for part in word.replace("=", ":").split(":"):
                            if part.startswith("/"):
                                held.add(part)
            except OSError:
                pass
    return held


class Holders:
    """What the living processes hold, as far as this user may see, but for the run's own."""

    def __init__(self):
        self.run = the_run()
        self.unanswered = set()

    def held_paths(self):
        held = set()
        for name in os.listdir("/proc"):
            if not name.isdigit() or int(name) in self.unanswered:
                continue
            pid = int(name)
            try:
                answered, paths = within(READ_BOUND, paths_of, pid, pid not in self.run)
            except OSError:
                continue
            if not answered:
                self.unanswered.add(pid)
                print(f"leftovers check: process {pid} does not answer (held in the kernel?); "
                      "what it holds is not counted", file=sys.stderr)
                continue
            held |= paths
        try:
            with open("/proc/net/unix") as sockets:
                next(sockets)
                for line in sockets:
                    fields = line.split()
                    if len(fields) >= 8 and fields[7].startswith("/"):
                        held.add(fields[7])
        except OSError:
            pass
        # A deleted file still open shows as "PATH (deleted)".
        return {path.removesuffix(" (deleted)") for path in held}


def is_held(path, held):
    return any(h == path or h.startswith(path + "/") for h in held) or is_living_x_lock(path)


def is_living_x_lock(path):
    """Whether `path` is an X server's lock file (/tmp/.X<N>-lock) naming a living process: an
    X server of another session holds it, though it keeps it open nowhere."""
    if not re.fullmatch(r"/tmp/\.X\d+-lock", path):
        return False
    try:
        with open(path) as lock:
            os.kill(int(lock.read().strip()), 0)
    except PermissionError:
        return True
    except (OSError, ValueError):
        return False
    return True


def could_be_ours(path):
    try:
        answered, status = within(READ_BOUND, os.lstat, path)
    except OSError:
        return False  # gone again: something still at work, not a leftover
    if not answered:
        return True  # a stalled file system mounted there: named, for a person to look at
    if status.st_uid == os.getuid():
        return True
    try:
        pwd.getpwuid(status.st_uid)
    except KeyError:
        return True
    return False


def check(before_file, folders, spared):
    with open(before_file, "rb") as before:
        known = {entry.decode(errors="surrogateescape")
                 for entry in before.read().split(b"\0") if entry}
    spared = {os.path.normpath(path) for path in spared}
    candidates = []
    for path in listing(folders, spared):
        if path not in known and not any(path.startswith(s + "/") for s in spared):
            candidates.append(path)
    # A new folder is named, not also what is in it.
    new = set(candidates)
    candidates = [path for path in candidates
                  if not any(parent in new for parent in parents(path))]
    holders = Holders()
    deadline = time.monotonic() + SETTLE_SECONDS
    while True:
        held = holders.held_paths()
        candidates = [path for path in candidates if could_be_ours(path)
                      and not is_held(path, held)]
        if not candidates or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    left = sorted(candidates)
    if left:
        print("The run left this outside the project:", file=sys.stderr)
        for path in left:
            print(f"  {path}", file=sys.stderr)
        return 1
    return 0


def parents(path):
    while True:
        parent = os.path.dirname(path)
        if parent == path:
            return
        yield parent
        path = parent


def main(args):
    if args[:1] == ["--list"] and len(args) >= 3:
        with open(args[1], "wb") as before:
            for path in listing(args[2:]):
                before.write(path.encode(errors="surrogateescape") + b"\0")
        return 0
    spared = []
    while args[:1] == ["--spare"] and len(args) >= 2:
        spared.append(args[1])
        args = args[2:]
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    return check(args[0], args[1:], spared)


if __name__ == "__main__":
    status = main(sys.argv[1:])
    sys.stdout.flush()
    sys.stderr.flush()
    # Not sys.exit: a thread left in a read a held process holds must not hold the exit.
    os._exit(status)
