"""Key presses made by the X server itself (XTest), as a real keyboard makes
them: the toolkit and the web view see the server's own key events, modifier
state and keymap, unlike WebDriver's key actions, which the web view makes up
inside the process."""

from __future__ import annotations

import ctypes
import ctypes.util

import x11

_x = x11._x
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

_x.XStringToKeysym.restype = ctypes.c_ulong
_x.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x.XKeysymToKeycode.restype = ctypes.c_ubyte
_x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x.XSetInputFocus.argtypes = [ctypes.c_void_p, x11.Window, ctypes.c_int, ctypes.c_ulong]
_x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 4

REVERT_TO_PARENT = 2
CURRENT_TIME = 0


def keycode(conn: x11.Connection, keysym_name: str) -> int:
    """The key of the server's keymap that carries this keysym, unshifted or shifted."""
    keysym = _x.XStringToKeysym(keysym_name.encode())
    code = _x.XKeysymToKeycode(conn.d, keysym) if keysym else 0
    if not code:
        raise ValueError(f"the X keymap has no key for {keysym_name!r}")
    return code


def focus(conn: x11.Connection, window: int) -> None:
    """Gives the window the keyboard focus, as a window manager does on a click."""
    _x.XSetInputFocus(conn.d, window, REVERT_TO_PARENT, CURRENT_TIME)
    _x.XSync(conn.d, 0)


def press(conn: x11.Connection, *keysym_names: str) -> None:
    """Holds the keys down in order and lets them go in reverse order.

    Names are X keysym names of the server's keymap ("Super_L", "comma",
    "1"); the events go to the window that has the keyboard focus."""
    ev_base, err_base, major, minor = (ctypes.c_int() for _ in range(4))
    if not _xtst.XTestQueryExtension(conn.d, *(ctypes.byref(v) for v in (ev_base, err_base, major, minor))):
        raise RuntimeError("the X server has no XTest extension")
    codes = [keycode(conn, name) for name in keysym_names]
    for code in codes:
        _xtst.XTestFakeKeyEvent(conn.d, code, 1, CURRENT_TIME)
    for code in reversed(codes):
        _xtst.XTestFakeKeyEvent(conn.d, code, 0, CURRENT_TIME)
    _x.XSync(conn.d, 0)
