#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# A Wayland socket in front of the compositor's that passes everything through except wlroots'
# screencopy: with "hide" the compositor seems not to offer it, with "fail" every copy it makes
# is answered with `failed`. For the tests of the program's fallback to the portal.
# Usage: screencopy_filter.py SOCKET_NAME hide|fail   (in $XDG_RUNTIME_DIR, in front of
# $WAYLAND_DISPLAY)
import os, socket, struct, sys, threading

MANAGER = b"zwlr_screencopy_manager_v1"
name, mode = sys.argv[1], sys.argv[2]
runtime = os.environ["XDG_RUNTIME_DIR"]
upstream = os.path.join(runtime, os.environ["WAYLAND_DISPLAY"])


def string_at(data, at):
    length = struct.unpack_from("<I", data, at)[0]
    return data[at + 4:at + 4 + length - 1], at + 4 + (length + 3) // 4 * 4


class Link:
    def __init__(self):
        self.registries, self.managers, self.frames = set(), set(), set()

    # Requests: which objects are registries, screencopy managers and their frames.
    def request(self, obj, opcode, args):
        if obj == 1 and opcode == 1:
            self.registries.add(struct.unpack_from("<I", args)[0])
        elif obj in self.registries and opcode == 0:
            interface, at = string_at(args, 4)
            if interface == MANAGER:
                self.managers.add(struct.unpack_from("<I", args, at + 4)[0])
        elif obj in self.managers and opcode in (0, 1):
            self.frames.add(struct.unpack_from("<I", args)[0])
        elif obj in self.frames and opcode == 1:
            self.frames.discard(obj)  # destroyed: the id may name another object next
        return struct.pack("<II", obj, (len(args) + 8) << 16 | opcode) + args

    # Events: the manager's global hidden, or a frame's `ready` turned into `failed`.
    def event(self, obj, opcode, args):
        if mode == "hide" and obj in self.registries and opcode == 0:
            if string_at(args, 4)[0] == MANAGER:
                return b""
        if mode == "fail" and obj in self.frames and opcode == 2:
            return struct.pack("<II", obj, 8 << 16 | 3)
        return struct.pack("<II", obj, (len(args) + 8) << 16 | opcode) + args


def pump(source, sink, handle):
    pending, held = b"", []
    try:
        while True:
            data, fds, _, _ = socket.recv_fds(source, 65536, 64)
            if not data:
                break
            pending += data
            held += fds
            out = b""
            while len(pending) >= 8:
                obj, word = struct.unpack_from("<II", pending)
                size = word >> 16
                if len(pending) < size:
                    break
                out += handle(obj, word & 0xFFFF, pending[8:size])
                pending = pending[size:]
            # Descriptors go along with the bytes that follow them, never without bytes.
            if out:
                sent = socket.send_fds(sink, [out], held)
                sink.sendall(out[sent:])
                for fd in held:
                    os.close(fd)
                held = []
    except OSError:
        pass
    for s in (source, sink):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
path = os.path.join(runtime, name)
if os.path.exists(path):
    os.unlink(path)
listener.bind(path + ".tmp")
os.rename(path + ".tmp", path)
listener.listen(16)
while True:
    client, _ = listener.accept()
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.connect(upstream)
    link = Link()
    threading.Thread(target=pump, args=(client, server, link.request), daemon=True).start()
    threading.Thread(target=pump, args=(server, client, link.event), daemon=True).start()
