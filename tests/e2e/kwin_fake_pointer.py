"""The compositor's own pointer on KWin, moved and clicked through KWin's fake input protocol
(org_kde_kwin_fake_input, which KWin offers to any client when KWIN_WAYLAND_NO_PERMISSION_CHECKS
is set). The Wayland wire protocol is spoken on the socket directly: the requests needed are few
and fixed. The pointer moves over the whole desktop as a user's does: onto XWayland's windows and
the compositor's native ones alike, which XWayland learns only while the pointer is on its own."""

import socket
import struct

# wl_display (object 1): sync and get_registry; its error event.
DISPLAY_SYNC, DISPLAY_GET_REGISTRY, DISPLAY_ERROR = 0, 1, 0
# wl_registry: bind; its global event. wl_callback: its done event.
REGISTRY_BIND, REGISTRY_GLOBAL, CALLBACK_DONE = 0, 0, 0
# org_kde_kwin_fake_input's requests, in the protocol's order.
FAKE_INPUT = "org_kde_kwin_fake_input"
AUTHENTICATE, BUTTON, POINTER_MOTION_ABSOLUTE = 0, 2, 9
# The left button as the kernel names it, and a button's states.
BUTTON_LEFT, RELEASED, PRESSED = 0x110, 0, 1
# How far a hand's pointer moves between two events, in points.
STEP = 8


def wire_string(text):
    data = text.encode() + b"\0"
    return struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)


def fixed(value):
    """A number as Wayland's 24.8 fixed point."""
    return struct.pack("=i", round(value * 256))


class FakePointer:
    def __init__(self, display_path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.settimeout(60)
        self.socket.connect(display_path)
        self.received = b""
        self.last_id = 1
        self.registry = self._new_id()
        self._send(1, DISPLAY_GET_REGISTRY, struct.pack("=I", self.registry))
        offered = {}
        self._round_trip(offered)
        if FAKE_INPUT not in offered:
            raise AssertionError("KWin offers no fake input: " + ", ".join(sorted(offered)))
        name, version = offered[FAKE_INPUT]
        self.device = self._new_id()
        self._send(self.registry, REGISTRY_BIND,
                   struct.pack("=I", name) + wire_string(FAKE_INPUT) +
                   struct.pack("=II", min(version, 4), self.device))
        self._send(self.device, AUTHENTICATE,
                   wire_string("Tessaline tests") + wire_string("the user's pointer"))
        self._round_trip()
        self.position = None

    def _new_id(self):
        self.last_id += 1
        return self.last_id

    def _send(self, target, opcode, payload=b""):
        self.socket.sendall(struct.pack("=II", target, (8 + len(payload)) << 16 | opcode) + payload)

    def _round_trip(self, offered=None):
        """Waits until the compositor has handled every request sent before; collects the globals
        it announces into `offered` (interface: (name, version))."""
        callback = self._new_id()
        self._send(1, DISPLAY_SYNC, struct.pack("=I", callback))
        while True:
            while len(self.received) < 8:
                chunk = self.socket.recv(4096)
                if not chunk:
                    raise AssertionError("KWin closed the fake pointer's connection")
                self.received += chunk
            target, size_opcode = struct.unpack_from("=II", self.received)
            size, opcode = size_opcode >> 16, size_opcode & 0xFFFF
            while len(self.received) < size:
                self.received += self.socket.recv(4096)
            body, self.received = self.received[8:size], self.received[size:]
            if target == 1 and opcode == DISPLAY_ERROR:
                _, code, length = struct.unpack_from("=III", body)
                raise AssertionError(f"KWin refused a fake pointer request ({code}): "
                                     + body[12:12 + length - 1].decode(errors="replace"))
            if target == self.registry and opcode == REGISTRY_GLOBAL and offered is not None:
                name, length = struct.unpack_from("=II", body)
                interface = body[8:8 + length - 1].decode()
                offered[interface] = (name, struct.unpack_from("=I", body, 8 + length
                                                               + (-length % 4))[0])
            if target == callback and opcode == CALLBACK_DONE:
                return

    def move_to(self, x, y):
        """Moves the pointer to (x, y) of the desktop as a hand does: a few points at a time,
        straight from where it was (at once the first time)."""
        start = self.position or (x, y)
        steps = max(1, round(max(abs(x - start[0]), abs(y - start[1])) / STEP))
        for step in range(1, steps + 1):
            self._send(self.device, POINTER_MOTION_ABSOLUTE,
                       fixed(start[0] + (x - start[0]) * step / steps)
                       + fixed(start[1] + (y - start[1]) * step / steps))
            self._round_trip()
        self.position = (x, y)

    def click(self):
        """A click of the left button where the pointer is."""
        for state in (PRESSED, RELEASED):
            self._send(self.device, BUTTON, struct.pack("=II", BUTTON_LEFT, state))
            self._round_trip()

    def close(self):
        self.socket.close()
