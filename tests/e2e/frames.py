"""Frames that reach the screen, read from the X server.

A page's requestAnimationFrame goes on firing while the application's main
loop is held and nothing is drawn, so a probe inside the page proves nothing.
Here a small element in the page's top-left corner changes colour on every
animation frame, and a separate process reads that pixel of the window from
the X server about once a millisecond: a change of the pixel is a frame the
user saw, and the longest time without one is the longest freeze.

    with frames.watch(app) as record:
        ...                      # whatever should not freeze the window
    assert record.longest_gap_ms() <= 100

`watch` needs a page it can run a script in (an AppSession). `Sampler` alone
serves a window whose page draws the same probe by itself (the benchmarks'
bare window), or, given a width and a height, a region where the page
animates on its own (a turning spinner): any change in it counts as a frame."""

from __future__ import annotations

import ctypes
import json
import os
import signal
import subprocess
import sys
import time
from contextlib import contextmanager
from dataclasses import dataclass, field
from pathlib import Path

# The probe: 6 x 6 CSS pixels at the viewport's corner, above everything and
# never in the pointer's way. Its colour counts frames; blue stays 255 so the
# probe is told apart from the page around it.
CALIBRATION_RGB = (17, 243, 71)
PROBE_SCRIPT = """
const old = document.getElementById('__frame-probe');
if (old) old.remove();
const el = document.createElement('div');
el.id = '__frame-probe';
el.style.cssText = 'position:fixed;left:0;top:0;width:6px;height:6px;z-index:2147483647;' +
    'pointer-events:none;background:rgb(%d,%d,%d)';
document.documentElement.appendChild(el);
globalThis.__frameProbeStart = () => {
    let n = 0;
    const step = () => {
        n = (n + 1) & 0xffff;
        el.style.background = `rgb(${n & 255}, ${n >> 8}, 255)`;
        requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
};
return true;
""" % CALIBRATION_RGB


@dataclass
class FrameRecord:
    """When the probe's pixel changed, on CLOCK_MONOTONIC (seconds)."""
    start: float = 0.0
    end: float = 0.0
    changes: list[float] = field(default_factory=list)
    samples: int = 0

    def gaps_ms(self) -> list[float]:
        points = [self.start, *self.changes, self.end]
        return [(b - a) * 1000 for a, b in zip(points, points[1:])]

    def longest_gap_ms(self) -> float:
        return max(self.gaps_ms(), default=0.0)

    def frames(self) -> int:
        return len(self.changes)


class Sampler:
    """The sampling process: reads one pixel (or a region) of a window until stopped."""

    def __init__(self, display: str, window: int, x: int, y: int, width: int = 1, height: int = 1):
        self.proc = subprocess.Popen(
            [sys.executable, "-B", str(Path(__file__).resolve()), "--sample", display, str(window), str(x), str(y),
             str(width), str(height)],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        # The first line says the sampler reads the window.
        line = self.proc.stdout.readline()
        if line.strip() != "sampling":
            err = self.proc.stderr.read()
            raise RuntimeError(f"the frame sampler did not start: {line!r} {err}")

    def stop(self) -> FrameRecord:
        self.proc.send_signal(signal.SIGTERM)
        out, err = self.proc.communicate(timeout=30)
        if self.proc.returncode != 0:
            raise RuntimeError(f"the frame sampler failed: {err}")
        data = json.loads(out)
        return FrameRecord(data["start"], data["end"], data["changes"], data["samples"])


@contextmanager
def watch(app, timeout: float = 20.0):
    """Installs the probe in the app's page, finds it in the window and
    records every frame until the block ends."""
    from x11 import connect  # the e2e harness's libX11 reader

    app.execute(PROBE_SCRIPT)
    with connect(app.xvfb.display) as x:
        deadline = time.monotonic() + timeout
        found = None
        while found is None and time.monotonic() < deadline:
            for window in x.mapped_top_level_windows():
                at = find_colour(app.xvfb.display, window, CALIBRATION_RGB)
                if at:
                    found = (window, *at)
                    break
            else:
                time.sleep(0.05)
        if found is None:
            raise AssertionError("the frame probe never reached the screen")
    sampler = Sampler(app.xvfb.display, *found)
    record = FrameRecord()
    try:
        app.execute("globalThis.__frameProbeStart(); return true;")
        yield record
    finally:
        got = sampler.stop()
        record.start, record.end, record.changes, record.samples = got.start, got.end, got.changes, got.samples


# --- libX11, for the sampling process and the calibration ----------------------

_x = None


def _xlib():
    global _x
    if _x is None:
        import ctypes.util
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XGetImage.restype = ctypes.c_void_p
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XGetSubImage.restype = ctypes.c_void_p
        lib.XGetSubImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_void_p, ctypes.c_int,
                                     ctypes.c_int]
        lib.XSetErrorHandler.restype = ctypes.c_void_p
        lib.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        _x = lib
    return _x


ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2


class _XImage(ctypes.Structure):
    # Only the head of Xlib's XImage is read.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def _rgb(image: _XImage, x: int, y: int) -> tuple[int, int, int]:
    # 24-bit visuals come as 32 bits per pixel, blue first (Xvfb, little-endian).
    i = y * image.bytes_per_line + x * 4
    d = image.data
    return d[i + 2], d[i + 1], d[i]


def find_colour(display: str, window: int, rgb: tuple[int, int, int], area: int = 64):
    """Where in the window's top-left corner the colour is drawn, or None."""
    x = _xlib()
    d = x.XOpenDisplay(display.encode())
    if not d:
        raise RuntimeError(f"cannot open X display {display}")
    handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda *_: 0)
    x.XSetErrorHandler(ctypes.cast(handler, ctypes.c_void_p))
    try:
        ptr = x.XGetImage(d, window, 0, 0, area, area, ALL_PLANES, Z_PIXMAP)
        if not ptr:
            return None
        image = _XImage.from_address(ptr)
        if image.bits_per_pixel != 32:
            raise RuntimeError(f"unexpected {image.bits_per_pixel} bits per pixel")
        for yy in range(min(area, image.height)):
            for xx in range(min(area, image.width)):
                if _rgb(image, xx, yy) == rgb:
                    # The middle of the probe, away from any edge smoothing.
                    return xx + 2, yy + 2
        return None
    finally:
        x.XCloseDisplay(d)


def _sample(display: str, window: int, px: int, py: int, width: int = 1, height: int = 1) -> int:
    x = _xlib()
    d = x.XOpenDisplay(display.encode())
    if not d:
        print(f"cannot open X display {display}", file=sys.stderr)
        return 1
    image_ptr = x.XGetImage(d, window, px, py, width, height, ALL_PLANES, Z_PIXMAP)
    if not image_ptr:
        print("cannot read the window", file=sys.stderr)
        return 1
    image = _XImage.from_address(image_ptr)
    size = image.bytes_per_line * image.height

    def snapshot():
        # One pixel: its colour; a region: all of its bytes.
        return _rgb(image, 0, 0) if width == height == 1 else ctypes.string_at(image.data, size)
    stop = False

    def on_term(*_):
        nonlocal stop
        stop = True

    signal.signal(signal.SIGTERM, on_term)
    changes: list[float] = []
    samples = 0
    last = snapshot()
    start = time.monotonic()
    print("sampling", flush=True)
    while not stop:
        if not x.XGetSubImage(d, window, px, py, width, height, ALL_PLANES, Z_PIXMAP, image_ptr, 0, 0):
            break  # the window is gone
        now = time.monotonic()
        samples += 1
        colour = snapshot()
        if colour != last:
            last = colour
            changes.append(now)
        time.sleep(0.001)
    end = time.monotonic()
    json.dump({"start": start, "end": end, "changes": changes, "samples": samples}, sys.stdout)
    return 0


if __name__ == "__main__":
    if len(sys.argv) in (6, 8) and sys.argv[1] == "--sample":
        sys.exit(_sample(sys.argv[2], *(int(a) for a in sys.argv[3:])))
    print("usage: frames.py --sample DISPLAY WINDOW X Y [WIDTH HEIGHT]", file=sys.stderr)
    sys.exit(2)
