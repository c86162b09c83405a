#!/usr/bin/python3
"""Names what a test run left in the system's temporary folder and in the user's home folders.

    leftovers_check.py BEFORE FOLDER...

BEFORE holds the FOLDERs that existed when the run began and their entries then, each path ended
by a NUL. Every entry of a FOLDER that is not in BEFORE, and a FOLDER that did not exist then, is
a candidate. The machine goes on while the run runs (the user's desktop, other builds, another run
of these tests), so only what the run can have made is named: an entry of this user, or of a user
that no longer exists (a test's temporary user), that is not another run's own folder, and that
no living process holds (open, mapped, its working folder, a socket it listens on, or named in
its arguments or environment) for a few seconds on end. What it cannot tell apart is another
program's own entry that nothing refers to for that long (a browser test started by hand with
the system's temporary folder): it is named too. The exit status is 1 when something is named, 0
otherwise.
"""

import os
import pwd
import re
import sys
import time

# The folder a run of the test command keeps its own things in; another run's is its own to check.
RUN_FOLDER = re.compile(r"tessaline-run-[A-Za-z0-9]{6}")
# What other programs have in the temporary folder for a moment (a compiler's files between its
# steps) goes within this time; what the run left stays.
SETTLE_SECONDS = 5.0


def held_paths():
    """Every path a living process holds, as far as this user may see."""
    held = set()
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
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
        # A path in its arguments or its environment (a browser's profile folder, a linker's
        # response file, a TMPDIR).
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
    return any(h == path or h.startswith(path + "/") for h in held)


def could_be_ours(path):
    try:
        owner = os.lstat(path).st_uid
    except OSError:
        return False  # gone again: something still at work, not a leftover
    if owner == os.getuid():
        return True
    try:
        pwd.getpwuid(owner)
    except KeyError:
        return True
    return False


def main(before_file, folders):
    with open(before_file, "rb") as before:
        known = {entry.decode(errors="surrogateescape")
                 for entry in before.read().split(b"\0") if entry}
    candidates = []
    for folder in dict.fromkeys(os.path.normpath(f) for f in folders):
        if not os.path.isdir(folder):
            continue
        if folder not in known:
            candidates.append(folder)
            continue
        candidates.extend(os.path.join(folder, name) for name in os.listdir(folder)
                          if os.path.join(folder, name) not in known
                          and not RUN_FOLDER.fullmatch(name))
    # A new folder is named, not also what is in it.
    candidates = [path for path in candidates
                  if not any(path.startswith(other + "/") for other in candidates)]
    deadline = time.monotonic() + SETTLE_SECONDS
    while True:
        held = held_paths()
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


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
