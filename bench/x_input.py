# SPDX-License-Identifier: MIT
"""What a user does on an X display, done from a script: the Print Screen key pressed and released
through the XTest extension, a window closed as the window manager closes it."""
import ctypes
import time

_x11 = ctypes.CDLL("libX11.so.6")
_xtst = ctypes.CDLL("libXtst.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.c_void_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class PrintKey:
    def __init__(self):
        self._dpy = _x11.XOpenDisplay(None)
        if not self._dpy:
            raise RuntimeError("no display")
        self._code = _x11.XKeysymToKeycode(self._dpy, 0xFF61)  # XK_Print

    def __call__(self, down):
        """Presses (True) or releases the key; gives the time at which the server has it."""
        _xtst.XTestFakeKeyEvent(self._dpy, self._code, down, 0)
        _x11.XSync(self._dpy, 0)  # the server has the event once this returns
        return time.monotonic()


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]  # an XEvent's size


def close_window(window):
    """Asks the window's client to close it (WM_DELETE_WINDOW), as the window manager does."""
    dpy = _x11.XOpenDisplay(None)
    if not dpy:
        raise RuntimeError("no display")
    event = _ClientMessage(type=33, window=window, format=32)  # ClientMessage
    event.message_type = _x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    event.data[0] = _x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    _x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
    _x11.XCloseDisplay(dpy)  # flushes the request
