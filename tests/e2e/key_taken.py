#!/usr/bin/env python3
"""Exit 0 when another client holds a passive grab of Ctrl+Alt+KEYSYM on the root window, else 1.

Grabbing the same combination answers BadAccess while another client holds it."""
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                         ctypes.c_int]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


class ErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
                ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ErrorEvent))
errors = []
handler = HANDLER(lambda _display, event: errors.append(event.contents.error_code) or 0)
x11.XSetErrorHandler(handler)

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
keycode = x11.XKeysymToKeycode(display, x11.XStringToKeysym(sys.argv[1].encode()))
if not keycode:
    sys.exit("no key for " + sys.argv[1])
control_alt = (1 << 2) | (1 << 3)
x11.XGrabKey(display, keycode, control_alt, x11.XDefaultRootWindow(display), 0, 1, 1)
x11.XSync(display, 0)
BAD_ACCESS = 10
sys.exit(0 if BAD_ACCESS in errors else 1)
