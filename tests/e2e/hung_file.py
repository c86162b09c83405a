"""A file whose reads never answer, as on a hung network or FUSE file system, for the desktop
tests (tests/fixtures/hung_file.h is the same for the C++ tests): a FUSE file system of the
test's own that answers looking up, the file's attributes and opening it, but never a read. A
reader waits in uninterruptible sleep until the file system goes (release()), then gets an
error. It is mounted on a folder of its own, or over a file of the test's (the file system's root
is then the file itself). Root mounts it directly; a user through the set-uid fusermount3 of
Debian's fuse3, which opens /dev/fuse, mounts and hands the descriptor back over a socket, and
mounts over a file the user owns and may write as over a folder.
"""

import ctypes
import os
import select
import shutil
import socket
import struct
import subprocess
import tempfile
import threading

# The kernel's FUSE protocol (linux/fuse.h), the requests this file system answers.
LOOKUP, FORGET, GETATTR, OPEN, READ, RELEASE, FLUSH, INIT = 1, 2, 3, 14, 15, 18, 25, 26
INTERRUPT, BATCH_FORGET = 36, 42
IN_HEADER = struct.Struct("<IIQQIIII")
OUT_HEADER = struct.Struct("<IiQ")
ATTR = struct.Struct("<QQQQQQIIIIIIIIII")
ROOT, FILE = 1, 2
NAME = b"hung"
ENOENT, ENOSYS = 2, 38
FOPEN_DIRECT_IO = 1
MNT_FORCE, MNT_DETACH = 1, 2
MS_NOSUID, MS_NODEV = 2, 4
FILE_SYSTEM = "tessaline-hung"
# How long fusermount3 may take to mount or unmount on a loaded machine.
FUSERMOUNT_PATIENCE = 60

libc = ctypes.CDLL(None, use_errno=True)


def attributes(node, root_is_file):
    directory = node == ROOT and not root_is_file
    mode = 0o040755 if directory else 0o100444
    return ATTR.pack(node, 0 if directory else 4096, 0, 0, 0, 0, 0, 0, 0, mode,
                     2 if directory else 1, os.getuid(), os.getgid(), 0, 4096, 0)


class HungFile:
    """Mounted on a folder of its own, or over the file `over`; `path` is the file that never
    answers a read. `unavailable` says why it could not be mounted (empty when it is)."""

    def __init__(self, over=None):
        self.root_is_file = over is not None
        self.made_folder = not self.root_is_file
        self.folder = over if over else tempfile.mkdtemp(prefix="tessaline-hung-")
        self.path = over if over else os.path.join(self.folder, NAME.decode())
        self.unavailable = ""
        self.mounted = False
        self.held = threading.Event()  # a read has reached the file system
        self.stop_reading, self.stop_writing = os.pipe()
        self.device = None
        self.by_fusermount = os.geteuid() != 0
        self.unavailable = self._mount_by_fusermount() if self.by_fusermount else self._mount()
        if self.unavailable:
            return
        self.mounted = True
        self.server = threading.Thread(target=self._serve, daemon=True)
        self.server.start()

    def _mount(self):
        """Mounts as root; empty, else why not."""
        try:
            self.device = os.open("/dev/fuse", os.O_RDWR | os.O_CLOEXEC)
        except OSError as error:
            return f"/dev/fuse cannot be opened: {error}"
        root_mode = "100000" if self.root_is_file else "40000"
        options = (f"fd={self.device},rootmode={root_mode},user_id={os.getuid()},"
                   f"group_id={os.getgid()}").encode()
        if libc.mount(FILE_SYSTEM.encode(), self.folder.encode(),
                      f"fuse.{FILE_SYSTEM}".encode(), MS_NOSUID | MS_NODEV, options) != 0:
            return "a FUSE file system cannot be mounted here: " + os.strerror(ctypes.get_errno())
        return ""

    def _mount_by_fusermount(self):
        """Mounts as a user, through fusermount3; empty, else why not."""
        fusermount = shutil.which("fusermount3")
        if fusermount is None:
            return ("a user mounts a FUSE file system with fusermount3, which is not installed "
                    "(Debian's fuse3)")
        ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        with ours, theirs:
            done = subprocess.run(
                [fusermount, "-o", f"fsname={FILE_SYSTEM},subtype={FILE_SYSTEM}", "--",
                 self.folder], pass_fds=[theirs.fileno()], timeout=FUSERMOUNT_PATIENCE,
                env=dict(os.environ, _FUSE_COMMFD=str(theirs.fileno())))
            theirs.close()
            try:
                _, descriptors, _, _ = socket.recv_fds(ours, 1, 1)
            except OSError:
                descriptors = []
        if not descriptors:
            return (f"fusermount3 did not mount a FUSE file system (exit status "
                    f"{done.returncode}; its message is above)")
        self.device = descriptors[0]
        os.set_inheritable(self.device, False)
        return ""

    def _reply(self, unique, error=0, body=b""):
        os.write(self.device, OUT_HEADER.pack(OUT_HEADER.size + len(body), -error, unique) + body)

    def _serve(self):
        while True:
            ready, _, _ = select.select([self.device, self.stop_reading], [], [])
            if self.stop_reading in ready:
                return
            try:
                request = os.read(self.device, 1 << 21)
            except InterruptedError:
                continue
            except OSError:
                return  # unmounted
            if len(request) < IN_HEADER.size:
                continue
            _, opcode, unique, node, *_ = IN_HEADER.unpack_from(request)
            body = request[IN_HEADER.size:]
            if opcode == INIT:
                major, minor, readahead = struct.unpack_from("<III", body)
                self._reply(unique, body=struct.pack("<IIIIHHIIHHI7I", 7, min(minor, 31),
                                                     readahead, 0, 0, 0, 4096, 0, 0, 0, 0,
                                                     *[0] * 7))
            elif opcode == LOOKUP:
                if node != ROOT or body.rstrip(b"\0") != NAME:
                    self._reply(unique, ENOENT)
                else:
                    self._reply(unique, body=struct.pack("<QQQQII", FILE, 1, 0, 0, 0, 0) +
                                attributes(FILE, self.root_is_file))
            elif opcode == GETATTR:
                self._reply(unique, body=struct.pack("<QII", 0, 0, 0) +
                            attributes(node, self.root_is_file))
            elif opcode == OPEN:
                self._reply(unique, body=struct.pack("<QII", 1, FOPEN_DIRECT_IO, 0))
            elif opcode == READ:
                self.held.set()  # never answered: the reader waits until release()
            elif opcode in (FORGET, BATCH_FORGET, INTERRUPT):
                pass  # no answer expected (an interrupt of a held read is not granted)
            elif opcode in (FLUSH, RELEASE):
                self._reply(unique)
            else:
                self._reply(unique, ENOSYS)

    def release(self):
        """Ends the file system, which ends every read held there, and unmounts it; once."""
        if self.stop_reading is None:
            return
        if self.mounted:
            os.write(self.stop_writing, b"x")
            self.server.join(timeout=60)
            if not self.by_fusermount:
                libc.umount2(self.folder.encode(), MNT_FORCE)  # aborts the held requests
        if self.device is not None:
            os.close(self.device)  # a user's way to abort them: the file system's end
            self.device = None
        if self.mounted:
            if self.by_fusermount:
                subprocess.run(["fusermount3", "-u", "-z", "-q", "--", self.folder],
                               timeout=FUSERMOUNT_PATIENCE)
            else:
                libc.umount2(self.folder.encode(), MNT_DETACH)
            self.mounted = False
        for end in (self.stop_reading, self.stop_writing):
            os.close(end)
        self.stop_reading = self.stop_writing = None
        if self.made_folder:
            try:
                os.rmdir(self.folder)
            except OSError:
                pass  # still mounted: the detached mount goes with its last user
