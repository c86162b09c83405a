"""A pointer for a wlroots compositor without input devices: a Wayland client of the compositor's
virtual-pointer protocol (zwlr_virtual_pointer_v1), spoken over the display's socket. The
compositor takes its motion as a mouse's, focus-follows-mouse and all (a warp through sway's IPC,
`seat - cursor set`, would not move the focus)."""

import socket
import struct
import time

# How long the compositor gets to answer a round trip.
PATIENCE = 90.0

DISPLAY = 1
REGISTRY = 2
# Requests: wl_display.sync and get_registry, wl_registry.bind, the manager's
# create_virtual_pointer, the pointer's motion_absolute, button and frame. Events:
# wl_display.error, wl_registry.global, wl_callback.done.
SYNC, GET_REGISTRY, BIND, CREATE_POINTER, MOTION_ABSOLUTE, BUTTON, FRAME = 0, 1, 0, 0, 1, 2, 4
ERROR, GLOBAL, DONE = 0, 0, 0
# The left button (linux/input-event-codes.h), and its states.
BTN_LEFT, RELEASED, PRESSED = 0x110, 0, 1


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class VirtualPointer:
    """A pointer on the compositor at the display socket `display`, whose layout of outputs
    spans `width` x `height` points from its top-left corner."""

    def __init__(self, display, width, height):
        self.width, self.height = width, height
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.settimeout(PATIENCE)
        self.socket.connect(display)
        self.received = b""
        self.last_id = REGISTRY
        self.globals = {}
        self._send(DISPLAY, GET_REGISTRY, struct.pack("<I", REGISTRY))
        self._round_trip()
        seat = self._bind("wl_seat")
        manager = self._bind("zwlr_virtual_pointer_manager_v1")
        self.pointer = self._new_id()
        self._send(manager, CREATE_POINTER, struct.pack("<II", seat, self.pointer))
        self._round_trip()

    def move_to(self, x, y):
        """Moves the pointer to the point (x, y) of the layout, as a mouse would."""
        stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
        self._send(self.pointer, MOTION_ABSOLUTE,
                   struct.pack("<IIIII", stamp, x, y, self.width, self.height))
        self._send(self.pointer, FRAME, b"")
        self._round_trip()

    def click(self):
        """Presses the left button where the pointer is and lets it go, as a mouse would."""
        for state in (PRESSED, RELEASED):
            stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
            self._send(self.pointer, BUTTON, struct.pack("<III", stamp, BTN_LEFT, state))
            self._send(self.pointer, FRAME, b"")
        self._round_trip()

    def close(self):
        self.socket.close()

    def _new_id(self):
        self.last_id += 1
        return self.last_id

    def _send(self, target, opcode, payload):
        header = struct.pack("<II", target, ((8 + len(payload)) << 16) | opcode)
        self.socket.sendall(header + payload)

    def _bind(self, interface):
        if interface not in self.globals:
            raise AssertionError(f"the compositor offers no {interface}")
        new = self._new_id()
        self._send(REGISTRY, BIND, struct.pack("<I", self.globals[interface]) +
                   _string(interface) + struct.pack("<II", 1, new))
        return new

    def _receive(self, size):
        while len(self.received) < size:
            chunk = self.socket.recv(65536)
            if not chunk:
                raise AssertionError("the compositor closed the display")
            self.received += chunk

    def _round_trip(self):
        """Waits until the compositor has handled every request sent so far."""
        callback = self._new_id()
        self._send(DISPLAY, SYNC, struct.pack("<I", callback))
        while True:
            self._receive(8)
            target, word = struct.unpack("<II", self.received[:8])
            size, opcode = word >> 16, word & 0xFFFF
            self._receive(size)
            body, self.received = self.received[8:size], self.received[size:]
            if target == DISPLAY and opcode == ERROR:
                raise AssertionError(f"the compositor refused a request: {body!r}")
            if target == REGISTRY and opcode == GLOBAL:
                name, length = struct.unpack("<II", body[:8])
                self.globals[body[8:8 + length - 1].decode()] = name
            if target == callback and opcode == DONE:
                return
