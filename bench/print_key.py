# SPDX-License-Identifier: MIT
"""Print Screen as a keyboard sends it: one virtual keyboard on the Wayland compositor
(zwp_virtual_keyboard_v1), made once, whose keymap holds the Print key, pressed and released on
each call. Unlike a tool started for each press, it costs the compositor no keymap per press."""
import array, mmap, os, socket, struct, time

KEYMAP = b"""xkb_keymap {
  xkb_keycodes { minimum = 8; maximum = 255; <PRSC> = 107; };
  xkb_types { include "complete" };
  xkb_compatibility { include "complete" };
  xkb_symbols { key <PRSC> { [ Print ] }; };
};
\0"""
PRINT = 99  # the key's evdev code; the keymap's 107 is this plus 8


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class PrintKey:
    def __init__(self, runtime_dir, display):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(os.path.join(runtime_dir, display))
        self.next_id = 2
        registry = self._new_id()
        self._send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
        globals_ = {}
        for obj, opcode, body in self._roundtrip():
            if obj == registry and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("<II", body)
                interface = body[8:8 + length - 1].decode()
                globals_[interface] = name
        missing = {"wl_seat", "zwp_virtual_keyboard_manager_v1"} - globals_.keys()
        if missing:
            raise RuntimeError(f"the compositor offers no {', '.join(sorted(missing))}")
        seat = self._bind(registry, globals_["wl_seat"], "wl_seat", 1)
        manager = self._bind(registry, globals_["zwp_virtual_keyboard_manager_v1"],
                             "zwp_virtual_keyboard_manager_v1", 1)
        self.keyboard = self._new_id()
        self._send(manager, 0, struct.pack("<II", seat, self.keyboard))  # create_virtual_keyboard
        fd = os.memfd_create("keymap")
        os.write(fd, KEYMAP)
        self._send(self.keyboard, 0, struct.pack("<II", 1, len(KEYMAP)), fd)  # keymap, xkb v1
        os.close(fd)
        list(self._roundtrip())

    def press(self):
        now = int(time.monotonic() * 1000) & 0xFFFFFFFF
        self._send(self.keyboard, 1, struct.pack("<III", now, PRINT, 1))  # key, pressed
        self._send(self.keyboard, 1, struct.pack("<III", now + 1, PRINT, 0))  # released

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _bind(self, registry, name, interface, version):
        new = self._new_id()
        self._send(registry, 0, struct.pack("<I", name) + _string(interface) +
                   struct.pack("<II", version, new))
        return new

    def _send(self, obj, opcode, body, fd=None):
        message = struct.pack("<II", obj, (8 + len(body)) << 16 | opcode) + body
        if fd is None:
            self.sock.sendall(message)
        else:
            self.sock.sendmsg([message], [(socket.SOL_SOCKET, socket.SCM_RIGHTS,
                                           array.array("i", [fd]))])

    def _roundtrip(self):
        """The events up to the answer of a wl_display.sync sent now."""
        callback = self._new_id()
        self._send(1, 0, struct.pack("<I", callback))
        buffer = b""
        while True:
            while len(buffer) < 8 or len(buffer) < (struct.unpack_from("<I", buffer, 4)[0] >> 16):
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise RuntimeError("the compositor closed the connection")
                buffer += chunk
            obj, header = struct.unpack_from("<II", buffer)
            size, opcode = header >> 16, header & 0xFFFF
            body, buffer = buffer[8:size], buffer[size:]
            if obj == 1 and opcode == 0:  # wl_display.error
                code = struct.unpack_from("<II", body)[1]
                raise RuntimeError(f"the compositor refused a request (error {code}): {body[12:]!r}")
            if obj == callback:
                return
            yield obj, opcode, body
