#!/usr/bin/python3
"""The session every desktop test runs in (own_session.py): the test's services get a home and a
runtime folder of their own and write into the session's log, the document portal is not started,
and whatever the test leaves running (a process that left its parent, ignores SIGTERM and holds the
test's output) is ended when the test ends or when the session is stopped, so that the runner
reading the test's output sees its end. Nothing of a session stays in the temporary folder, not
even a FUSE mount whose server was killed.

Runs each session in a temporary folder of its own, with xdg-permission-store (a service
installed with the desktop portal) as the service the bus starts.
"""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from own_session import DEEPEST_TEST_SOCKET, has_ended, unmount_below

HERE = os.path.dirname(os.path.abspath(__file__))
OWN_SESSION = [sys.executable, os.path.join(HERE, "own_session.py")]
PATIENCE = 90.0
SKIP_STATUS = 77

# `within CONDITION...`: waits until the condition holds, for 90 s at most.
WITHIN = r"""
within() {
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 1800 ]; then echo "gave up waiting for: $*"; exit 9; fi
    sleep 0.05
  done
}
"""

# Leaves a process behind that left its parent and its session, ignores SIGTERM and keeps the
# test's output open, and writes its pid to $1.
LEAVE_A_HOLDER = WITHIN + r"""
setsid sh -c 'trap "" TERM; echo $$ > "$0"; exec sleep 1000000' "$1" &
within test -s "$1"
"""

# The pid of the owner of a bus name on the session bus.
OWNER_PID = r"""
owner_pid() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetConnectionUnixProcessID "string:$1" 2>/dev/null |
    awk '/uint32/ {print $2; found = 1} END {exit !found}'
}
"""


def wait_for(condition, what):
    deadline = time.monotonic() + PATIENCE
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.05)


class Run:
    """own_session.py running `script` (sh), with the test's output read to its end."""

    def __init__(self, case, script, *args, options=(), tmp_name="osc-"):
        self.case = case
        # In the system's temporary folder, whatever TMPDIR the check runs with: the cases
        # choose how long the session's TMPDIR is.
        self.tmp = tempfile.mkdtemp(prefix=tmp_name, dir="/tmp")
        case.addCleanup(self._remove_tmp)
        self.pids = os.path.join(case.folder, "pids")
        os.makedirs(self.pids, exist_ok=True)
        env = dict(os.environ, TMPDIR=self.tmp)
        self.process = subprocess.Popen(
            OWN_SESSION + list(options) + ["--", "/bin/sh", "-c", script, "sh", *args],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        case.addCleanup(self._end)
        self.output = bytearray()
        self.ended = threading.Event()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for chunk in iter(lambda: self.process.stdout.read1(4096), b""):
            self.output.extend(chunk)
        self.ended.set()

    def text(self):
        return self.output.decode(errors="replace")

    def finish(self):
        """The session's exit status, once its output has ended too."""
        try:
            status = self.process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            raise AssertionError("the session did not end: " + self.text())
        if not self.ended.wait(PATIENCE):
            raise AssertionError("the session ended, but its output is still held open by "
                                 + ", ".join(self.left_running()) + "\n" + self.text())
        return status

    def left_running(self):
        return [f"{pid}" for pid in self.recorded() if not has_ended(pid)]

    def recorded(self):
        pids = []
        for name in os.listdir(self.pids):
            with open(os.path.join(self.pids, name)) as text:
                value = text.read().strip()
            if value.isdigit():
                pids.append(int(value))
        return pids

    def _end(self):
        # What a failed case left: killed by pid, never by name.
        for pid in self.recorded():
            if not has_ended(pid):
                os.kill(pid, signal.SIGKILL)
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.reader.join(PATIENCE)
        self.process.stdout.close()

    def _remove_tmp(self):
        unmount_below(self.tmp)
        subprocess.run(["rm", "-rf", self.tmp], capture_output=True)

    def assert_nothing_left(self):
        self.case.assertEqual(self.left_running(), [], "processes the session left running")
        self.case.assertEqual(os.listdir(self.tmp), [], "what the session left in its TMPDIR")


class OwnSession(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="osc-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.folder])

    def test_a_process_left_running_holds_neither_the_output_nor_the_run(self):
        run = Run(self, LEAVE_A_HOLDER, os.path.join(self.folder, "pids/holder"))
        self.assertEqual(run.finish(), 0, run.text())
        run.assert_nothing_left()

    def test_a_stopped_session_ends_what_its_test_started(self):
        # ctest's time limit ends the session with SIGTERM while the test waits.
        script = LEAVE_A_HOLDER + 'echo $$ > "$2"; exec sleep 1000000\n'
        test_pid = os.path.join(self.folder, "pids/test")
        run = Run(self, script, os.path.join(self.folder, "pids/holder"), test_pid)
        wait_for(lambda: os.path.exists(test_pid) and os.path.getsize(test_pid) > 0,
                 "the test to start")
        run.process.send_signal(signal.SIGTERM)
        self.assertEqual(run.finish(), 128 + signal.SIGTERM, run.text())
        run.assert_nothing_left()

    def test_any_tmpdir_leaves_room_for_every_socket_of_the_session(self):
        # TMPDIRs as users and CI systems set them, of 19 to 60 bytes: the session's bus
        # answers, the test's own temporary folder leaves room for the deepest socket a test
        # makes there, and nothing of the session stays in either temporary folder.
        script = r"""
dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId \
  >/dev/null || exit 2
socket="$TMPDIR/$2"
mkdir -p "$(dirname "$socket")"
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$socket" ||
  exit 3
rm -r "$TMPDIR/${2%%/*}"
echo "$TMPDIR" > "$1"
"""
        for length in (19, 24, 31, 60):
            with self.subTest(tmpdir_length=length):
                name = "osc-" + "x" * (length - len("/tmp/osc-") - 8)
                told = os.path.join(self.folder, "tmpdir")
                run = Run(self, script, told, DEEPEST_TEST_SOCKET, tmp_name=name)
                self.assertEqual(len(run.tmp), length)
                self.assertEqual(run.finish(), 0, run.text())
                with open(told) as text:
                    session_tmp = text.read().strip()
                self.assertFalse(os.path.exists(session_tmp), "the session's folder stayed")
                run.assert_nothing_left()

    def test_what_the_test_leaves_in_its_temporary_folder_fails_the_session(self):
        run = Run(self, 'touch "$TMPDIR/left-behind"')
        self.assertEqual(run.finish(), 1, run.text())
        self.assertIn("the test left this in its temporary folder: left-behind", run.text())
        run.assert_nothing_left()

    def test_a_keymap_an_x_server_of_the_session_left_goes_with_it(self):
        # An X server that dies while it compiles its keymap leaves server-N.xkm in the system's
        # temporary folder. Here the "X servers" are processes whose pids the lock files of free
        # display numbers name: two of the test's, ended with the session, and one that ended
        # outside it. The session removes the keymap of its own display that appeared while it
        # ran; the one that was there before, and the one of a display not the session's, stay.
        free = [n for n in range(5000, 6000) if not os.path.exists(f"/tmp/.X{n}-lock")
                and not os.path.exists(f"/tmp/server-{n}.xkm")][:3]
        keymaps = [f"/tmp/server-{n}.xkm" for n in free]
        locks = [f"/tmp/.X{n}-lock" for n in free]
        for path in keymaps + locks:
            self.addCleanup(lambda path=path: os.path.exists(path) and os.unlink(path))
        open(keymaps[0], "w").close()
        # Another session's display, whose server died too.
        ended = subprocess.Popen(["true"])
        ended.wait()
        with open(locks[2], "w") as text:
            text.write(f"{ended.pid:10d}\n")
        script = WITHIN + r"""
for lock in "$1" "$2"; do
  sh -c 'echo $$ > "$0"; exec sleep 1000000' "$lock" &
  within test -s "$lock"
done
touch "$3" "$4" "$5"
"""
        run = Run(self, script, locks[0], locks[1], *keymaps)
        self.assertEqual(run.finish(), 0, run.text())
        self.assertEqual([os.path.exists(path) for path in keymaps], [True, False, True],
                         "the keymaps from before, of the session's display, of a stranger's")
        run.assert_nothing_left()

    def test_services_get_the_sessions_folders_and_write_into_its_log(self):
        if not os.path.exists("/usr/libexec/xdg-permission-store"):
            self.skipTest("xdg-permission-store is not installed")
        # The store, started by the bus on the first call, tells what it was given: its
        # folders and where its output goes. The document portal is not started at all.
        script = OWNER_PID + r"""
dbus-send --session --print-reply --dest=org.freedesktop.impl.portal.PermissionStore \
  /org/freedesktop/impl/portal/PermissionStore org.freedesktop.impl.portal.PermissionStore.List \
  string:tessaline-check >/dev/null || exit 2
pid=$(owner_pid org.freedesktop.impl.portal.PermissionStore)
echo "$pid" > "$1"
tr '\0' '\n' < /proc/$pid/environ | grep -E '^(HOME|XDG_RUNTIME_DIR|XDG_DATA_HOME)='
echo "out=$(readlink /proc/$pid/fd/1) err=$(readlink /proc/$pid/fd/2)" \
  "ours=$(readlink /proc/$$/fd/1)"
echo "test HOME=$HOME"
if dbus-send --session --print-reply --dest=org.freedesktop.portal.Documents \
    /org/freedesktop/portal/documents org.freedesktop.portal.Documents.GetMountPoint; then
  echo "the document portal started"
fi
"""
        logs = os.path.join(self.folder, "logs")
        run = Run(self, script, os.path.join(self.folder, "pids/store"),
                  options=("--log-dir", logs))
        self.assertEqual(run.finish(), 0, run.text())
        lines = dict(line.split("=", 1) for line in run.text().splitlines()
                     if line.count("=") == 1 and not line.startswith(("out=", "Error")))
        # The session's folder, in whichever temporary folder leaves room for its sockets.
        session = os.path.dirname(lines["test HOME"])
        self.assertTrue(os.path.basename(session).startswith("tessaline-session-"), run.text())
        for variable in ("HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"):
            self.assertTrue(lines.get(variable, "").startswith(session + "/"),
                            f"{variable} of the service: {run.text()}")
        self.assertEqual(lines["HOME"], lines["test HOME"])
        self.assertNotEqual(lines["HOME"], os.path.expanduser("~"))
        outputs = next(line for line in run.text().splitlines() if line.startswith("out="))
        fields = dict(field.split("=", 1) for field in outputs.split())
        for stream in ("out", "err"):
            self.assertNotEqual(fields[stream], fields["ours"],
                                "the service writes on the test's output")
        self.assertNotIn("the document portal started", run.text())
        # What the bus said of the services is in the log, not on the test's output.
        [log] = os.listdir(logs)
        with open(os.path.join(logs, log)) as text:
            self.assertIn("org.freedesktop.impl.portal.PermissionStore", text.read())
        self.assertNotIn("Activating service", run.text())
        run.assert_nothing_left()

    def test_what_the_desktops_services_say_as_they_end_stays_in_the_log(self):
        if not os.path.exists("/usr/bin/dunst") or not os.path.exists("/usr/bin/Xvfb"):
            self.skipTest("dunst or Xvfb is not installed")
        # The notification server and the desktop portal (which starts its desktop's own) on the
        # session's display; when the session ends, what they say of the bus and the display
        # going away is the log's, as is what they say while they run.
        script = r"""
dbus-send --session --print-reply --dest=org.freedesktop.Notifications \
  /org/freedesktop/Notifications org.freedesktop.Notifications.GetServerInformation >/dev/null
dbus-send --session --print-reply --reply-timeout=60000 --dest=org.freedesktop.portal.Desktop \
  /org/freedesktop/portal/desktop org.freedesktop.portal.Settings.Read \
  string:org.freedesktop.appearance string:color-scheme >/dev/null 2>&1
echo "the test ended"
"""
        run = Run(self, script, options=("--screen", "640x480x24"))
        self.assertEqual(run.finish(), 0, run.text())
        self.assertEqual(run.text(), "the test ended\n")
        run.assert_nothing_left()

    def test_a_file_system_mounted_in_the_session_goes_with_it(self):
        if not (os.path.exists("/usr/libexec/xdg-document-portal") and
                os.path.exists("/dev/fuse")):
            self.skipTest("no document portal or no FUSE")
        # A document portal started by hand mounts in the session's runtime folder; killed
        # together with the helper that would unmount it, as a killed run kills them, it leaves
        # its mount behind, whose folder cannot be listed any more.
        script = WITHIN + OWNER_PID + r"""
/usr/libexec/xdg-document-portal >/dev/null 2>&1 &
within grep -q " $XDG_RUNTIME_DIR/doc " /proc/self/mountinfo
within owner_pid org.freedesktop.portal.Documents >/dev/null
pid=$(owner_pid org.freedesktop.portal.Documents)
helper=$(ps -o pid= --ppid "$pid")
kill -9 $helper $pid
ls "$XDG_RUNTIME_DIR/doc" 2>&1 || true
"""
        run = Run(self, script)
        self.assertEqual(run.finish(), 0, run.text())
        # The mount is dead ("Transport endpoint is not connected", or the connection aborted).
        self.assertIn("cannot access", run.text())
        run.assert_nothing_left()


if __name__ == "__main__":
    unittest.main(verbosity=2)
