"""The Print Screen key pressed and released through the XTest extension, as a keyboard would."""
import ctypes
import time

_x11 = ctypes.CDLL("libX11.so.6")
_xtst = ctypes.CDLL("libXtst.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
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
