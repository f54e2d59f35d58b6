"""What the X server knows about the application's windows, read through
libX11 with ctypes: names, size hints, icons, and closing a window the way a
window manager asks for it."""

from __future__ import annotations

import ctypes
import ctypes.util
from contextlib import contextmanager
from dataclasses import dataclass

_lib_name = ctypes.util.find_library("X11") or "libX11.so.6"
_x = ctypes.CDLL(_lib_name)

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

P_MIN_SIZE = 1 << 4
P_MAX_SIZE = 1 << 5
IS_VIEWABLE = 2
CLIENT_MESSAGE = 33
NO_EVENT_MASK = 0


class XSizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long), ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("min_width", ctypes.c_int), ("min_height", ctypes.c_int),
                ("max_width", ctypes.c_int), ("max_height", ctypes.c_int), ("width_inc", ctypes.c_int),
                ("height_inc", ctypes.c_int), ("min_aspect_x", ctypes.c_int), ("min_aspect_y", ctypes.c_int),
                ("max_aspect_x", ctypes.c_int), ("max_aspect_y", ctypes.c_int), ("base_width", ctypes.c_int),
                ("base_height", ctypes.c_int), ("win_gravity", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x.XDefaultRootWindow.restype = Window
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XInternAtom.restype = Atom
_x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                          ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
_x.XFree.argtypes = [ctypes.c_void_p]
_x.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
                                  ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                  ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x.XGetWMNormalHints.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XSizeHints), ctypes.POINTER(ctypes.c_long)]
_x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
_x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
_x.XFlush.argtypes = [ctypes.c_void_p]
_x.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
REVERT_TO_PARENT = 2
CURRENT_TIME = 0


class XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p), ("resourceid", ctypes.c_ulong),
                ("serial", ctypes.c_ulong), ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


BAD_WINDOW = 3
_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(XErrorEvent))
_x.XSetErrorHandler.restype = ctypes.c_void_p
_x.XSetErrorHandler.argtypes = [_ErrorHandler]


def _on_error(display, event):
    # A window listed by XQueryTree can be gone by the next request (the
    # toolkit makes and drops windows of its own): the request then fails and
    # the window counts as not there. libX11's own handler would end the
    # process; any other error still goes to it.
    if event.contents.error_code == BAD_WINDOW:
        return 0
    return _default_handler(display, event)


_on_error_c = _ErrorHandler(_on_error)
_default_handler = _ErrorHandler(_x.XSetErrorHandler(_on_error_c))


@dataclass
class SizeHints:
    min_size: tuple[int, int] | None
    max_size: tuple[int, int] | None


@contextmanager
def connect(display: str):
    handle = _x.XOpenDisplay(display.encode())
    if not handle:
        raise RuntimeError(f"cannot open X display {display}")
    try:
        yield Connection(handle)
    finally:
        _x.XCloseDisplay(handle)


class Connection:
    def __init__(self, handle):
        self.d = handle

    def atom(self, name: str) -> int:
        return _x.XInternAtom(self.d, name.encode(), 0)

    def top_level_windows(self) -> list[int]:
        """Every child of the root window, mapped or not."""
        root, parent = Window(), Window()
        children = ctypes.POINTER(Window)()
        n = ctypes.c_uint()
        if not _x.XQueryTree(self.d, _x.XDefaultRootWindow(self.d), ctypes.byref(root), ctypes.byref(parent),
                             ctypes.byref(children), ctypes.byref(n)):
            return []
        windows = [children[i] for i in range(n.value)]
        if children:
            _x.XFree(children)
        return windows

    def mapped_top_level_windows(self) -> list[int]:
        out = []
        for w in self.top_level_windows():
            attrs = XWindowAttributes()
            if _x.XGetWindowAttributes(self.d, w, ctypes.byref(attrs)) and attrs.map_state == IS_VIEWABLE \
                    and not attrs.override_redirect:
                out.append(w)
        return out

    def _property(self, window: int, name: str, item_type):
        actual_type, actual_format = Atom(), ctypes.c_int()
        nitems, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = _x.XGetWindowProperty(self.d, window, self.atom(name), 0, 1 << 24, 0, 0, ctypes.byref(actual_type),
                                       ctypes.byref(actual_format), ctypes.byref(nitems), ctypes.byref(after),
                                       ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            return list(ctypes.cast(data, ctypes.POINTER(item_type))[: nitems.value])
        finally:
            _x.XFree(data)

    def name(self, window: int) -> str | None:
        raw = self._property(window, "_NET_WM_NAME", ctypes.c_ubyte)
        return bytes(raw).decode("utf-8") if raw is not None else None

    def size(self, window: int) -> tuple[int, int]:
        attrs = XWindowAttributes()
        _x.XGetWindowAttributes(self.d, window, ctypes.byref(attrs))
        return attrs.width, attrs.height

    def size_hints(self, window: int) -> SizeHints:
        hints, supplied = XSizeHints(), ctypes.c_long()
        if not _x.XGetWMNormalHints(self.d, window, ctypes.byref(hints), ctypes.byref(supplied)):
            return SizeHints(None, None)
        return SizeHints(
            (hints.min_width, hints.min_height) if hints.flags & P_MIN_SIZE else None,
            (hints.max_width, hints.max_height) if hints.flags & P_MAX_SIZE else None)

    def icons(self, window: int) -> list[tuple[int, int, list[int]]]:
        """_NET_WM_ICON: (width, height, ARGB pixels) for each size offered."""
        data = self._property(window, "_NET_WM_ICON", ctypes.c_ulong) or []
        out, i = [], 0
        while i + 2 <= len(data):
            w, h = data[i], data[i + 1]
            pixels = [p & 0xFFFFFFFF for p in data[i + 2: i + 2 + w * h]]
            out.append((w, h, pixels))
            i += 2 + w * h
        return out

    def give_focus(self, window: int) -> None:
        """Gives the window the keyboard, as a window manager does when it is
        activated: only then does the page count as focused (:focus matches)."""
        _x.XSetInputFocus(self.d, window, REVERT_TO_PARENT, CURRENT_TIME)
        _x.XFlush(self.d)

    def request_close(self, window: int) -> None:
        """Asks the window to close as a window manager does (WM_DELETE_WINDOW)."""
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.atom("WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.data[0] = self.atom("WM_DELETE_WINDOW")
        event.xclient.data[1] = 0  # CurrentTime
        _x.XSendEvent(self.d, window, 0, NO_EVENT_MASK, ctypes.byref(event))
        _x.XFlush(self.d)
