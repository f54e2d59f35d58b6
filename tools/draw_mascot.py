#!/usr/bin/env python3
"""Draws the Tarnvik mascot, a friendly Arctic tern on an ice floe under the
aurora, and writes it as ui/public/mascot.png (1024 x 1536, 8-bit RGBA) and as
the 32 x 32 window icon icons/icon-32x32.rgba (raw straight RGBA, no header).

Standard library only. Every shape is a signed distance function in design
units (the 1024 x 1536 canvas); coverage comes from the distance in pixels, so
edges are anti-aliased at any scale and the icon is drawn from the same shapes.

    python3 tools/draw_mascot.py [--png PATH] [--icon PATH]
"""

import argparse
import math
import os
import random
import struct
import sys
import zlib

WIDTH, HEIGHT = 1024, 1536
ICON = 32


def hex_rgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i : i + 2], 16) / 255.0 for i in (0, 2, 4))


# ---------------------------------------------------------------- canvas


class Canvas:
    """Premultiplied RGBA floats; `scale` pixels per design unit, `origin` the
    design point drawn at pixel (0, 0)."""

    def __init__(self, width, height, scale=1.0, origin=(0.0, 0.0)):
        self.width, self.height = width, height
        self.scale = scale
        self.origin = origin
        n = width * height
        self.r = [0.0] * n
        self.g = [0.0] * n
        self.b = [0.0] * n
        self.a = [0.0] * n

    def pixel_box(self, box):
        """Pixel rows and columns that a design-space box touches (with a pixel
        of margin for the anti-aliased edge)."""
        x0, y0, x1, y1 = box
        ox, oy = self.origin
        s = self.scale
        px0 = max(0, int(math.floor((x0 - ox) * s)) - 1)
        py0 = max(0, int(math.floor((y0 - oy) * s)) - 1)
        px1 = min(self.width, int(math.ceil((x1 - ox) * s)) + 2)
        py1 = min(self.height, int(math.ceil((y1 - oy) * s)) + 2)
        return px0, py0, px1, py1

    def paint(self, shape, colour, alpha=1.0):
        """Composites `colour` (an (r, g, b) or a function of the design point
        giving one) over the canvas wherever `shape` covers it."""
        sdf, box = shape
        px0, py0, px1, py1 = self.pixel_box(box)
        ox, oy = self.origin
        s = self.scale
        inv = 1.0 / s
        fixed = None if callable(colour) else colour
        r, g, b, a = self.r, self.g, self.b, self.a
        w = self.width
        for py in range(py0, py1):
            y = oy + (py + 0.5) * inv
            row = py * w
            for px in range(px0, px1):
                x = ox + (px + 0.5) * inv
                cov = 0.5 - sdf(x, y) * s
                if cov <= 0.0:
                    continue
                if cov > 1.0:
                    cov = 1.0
                cr, cg, cb = fixed if fixed else colour(x, y)
                k = cov * alpha
                i = row + px
                keep = 1.0 - k
                r[i] = cr * k + r[i] * keep
                g[i] = cg * k + g[i] * keep
                b[i] = cb * k + b[i] * keep
                a[i] = k + a[i] * keep

    def fill_rows(self, colour_of_y):
        """Opaque fill whose colour depends on the row only."""
        w = self.width
        for py in range(self.height):
            cr, cg, cb = colour_of_y(self.origin[1] + (py + 0.5) / self.scale)
            start = py * w
            self.r[start : start + w] = [cr] * w
            self.g[start : start + w] = [cg] * w
            self.b[start : start + w] = [cb] * w
            self.a[start : start + w] = [1.0] * w

    def glow(self, box, alpha_at, colour):
        """Adds a soft translucent light: alpha_at(x, y) gives its strength."""
        px0, py0, px1, py1 = self.pixel_box(box)
        ox, oy = self.origin
        inv = 1.0 / self.scale
        cr, cg, cb = colour
        w = self.width
        for py in range(py0, py1):
            y = oy + (py + 0.5) * inv
            for px in range(px0, px1):
                k = alpha_at(ox + (px + 0.5) * inv, y)
                if k <= 0.0:
                    continue
                i = py * w + px
                keep = 1.0 - k
                self.r[i] = cr * k + self.r[i] * keep
                self.g[i] = cg * k + self.g[i] * keep
                self.b[i] = cb * k + self.b[i] * keep
                self.a[i] = k + self.a[i] * keep

    def straight_rgba(self):
        """Rows of straight (not premultiplied) 8-bit RGBA."""
        out = bytearray(self.width * self.height * 4)
        j = 0
        for i in range(self.width * self.height):
            al = self.a[i]
            if al <= 0.0:
                j += 4
                continue
            inv = 1.0 / al
            out[j] = min(255, int(self.r[i] * inv * 255.0 + 0.5))
            out[j + 1] = min(255, int(self.g[i] * inv * 255.0 + 0.5))
            out[j + 2] = min(255, int(self.b[i] * inv * 255.0 + 0.5))
            out[j + 3] = min(255, int(al * 255.0 + 0.5))
            j += 4
        return bytes(out)


# ---------------------------------------------------------------- shapes
# A shape is (sdf, box): sdf(x, y) is negative inside, in design units.


def circle(cx, cy, radius):
    def sdf(x, y):
        return math.hypot(x - cx, y - cy) - radius

    return sdf, (cx - radius, cy - radius, cx + radius, cy + radius)


def ellipse(cx, cy, rx, ry, angle=0.0):
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def sdf(x, y):
        dx, dy = x - cx, y - cy
        u = (dx * ca + dy * sa) / rx
        v = (-dx * sa + dy * ca) / ry
        k0 = math.hypot(u, v)
        k1 = math.hypot(u / rx, v / ry)
        if k1 == 0.0:
            return -min(rx, ry)
        return k0 * (k0 - 1.0) / k1

    reach = max(rx, ry)
    return sdf, (cx - reach, cy - reach, cx + reach, cy + reach)


def tapered(x0, y0, r0, x1, y1, r1):
    """A stroke from (x0, y0) with radius r0 to (x1, y1) with radius r1."""
    length = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / length, (y1 - y0) / length
    slope = (r0 - r1) / length
    side = math.sqrt(max(0.0, 1.0 - slope * slope))

    def sdf(x, y):
        dx, dy = x - x0, y - y0
        along = dx * ux + dy * uy
        across = abs(-dx * uy + dy * ux)
        k = side * along - slope * across
        if k < 0.0:
            return math.hypot(along, across) - r0
        if k > side * length:
            return math.hypot(along - length, across) - r1
        return side * across + slope * along - r0

    pad = max(r0, r1)
    return sdf, (min(x0, x1) - pad, min(y0, y1) - pad, max(x0, x1) + pad, max(y0, y1) + pad)


def polygon(points):
    n = len(points)

    def sdf(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(wx - ex * t, wy - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        return -best if inside else best

    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return sdf, (min(xs), min(ys), max(xs), max(ys))


def half_plane(x0, y0, x1, y1):
    """Everything to the left of the line from (x0, y0) to (x1, y1) (y down)."""
    length = math.hypot(x1 - x0, y1 - y0)
    nx, ny = (y1 - y0) / length, -(x1 - x0) / length

    def sdf(x, y):
        return -((x - x0) * nx + (y - y0) * ny)

    return sdf, (-1e9, -1e9, 1e9, 1e9)


def union(*shapes, smooth=0.0):
    sdfs = [s[0] for s in shapes]
    box = (
        min(s[1][0] for s in shapes),
        min(s[1][1] for s in shapes),
        max(s[1][2] for s in shapes),
        max(s[1][3] for s in shapes),
    )

    def sdf(x, y):
        d = sdfs[0](x, y)
        for f in sdfs[1:]:
            e = f(x, y)
            if smooth > 0.0:
                h = max(0.0, min(1.0, 0.5 + 0.5 * (e - d) / smooth))
                d = e * (1 - h) + d * h - smooth * h * (1 - h)
            else:
                d = min(d, e)
        return d

    return sdf, box


def intersect(shape, clip):
    f, g = shape[0], clip[0]
    return (lambda x, y: max(f(x, y), g(x, y))), shape[1]


def subtract(shape, hole):
    f, g = shape[0], hole[0]
    return (lambda x, y: max(f(x, y), -g(x, y))), shape[1]


def grow(shape, by):
    f = shape[0]
    x0, y0, x1, y1 = shape[1]
    return (lambda x, y: f(x, y) - by), (x0 - by, y0 - by, x1 + by, y1 + by)


# ---------------------------------------------------------------- palette

NIGHT_TOP = hex_rgb("#0d0e16")
NIGHT_MID = hex_rgb("#1a1b26")
NIGHT_LOW = hex_rgb("#283457")
SEA_TOP = hex_rgb("#1d2640")
SEA_LOW = hex_rgb("#111320")
STAR = hex_rgb("#c0caf5")
MOON = hex_rgb("#e6e9f7")
ICE_LIGHT = hex_rgb("#eef3fb")
ICE_SHADE = hex_rgb("#a9b9d6")
FEATHER = hex_rgb("#f7f9fd")
FEATHER_SHADE = hex_rgb("#dde4f0")
WING = hex_rgb("#b3bfd4")
WING_DARK = hex_rgb("#8793ad")
CAP = hex_rgb("#1b1d2b")
BEAK = hex_rgb("#e5483a")
BEAK_LIGHT = hex_rgb("#ff7a5c")
BLUSH = hex_rgb("#f7768e")
OUTLINE = hex_rgb("#10111b")
BADGE = hex_rgb("#3d4a78")
BADGE_RING = hex_rgb("#7aa2f7")


def mix(c0, c1, t):
    t = max(0.0, min(1.0, t))
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


# ---------------------------------------------------------------- the tern


def tern_shapes():
    """The bird, standing and facing right, back to front."""
    body = union(
        ellipse(500, 905, 250, 165, -18),
        ellipse(625, 760, 115, 150, -28),
        circle(695, 640, 128),
        smooth=60,
    )
    tail = union(
        tapered(300, 950, 34, 70, 1045, 3),
        tapered(300, 975, 30, 95, 1105, 3),
    )
    wing = tapered(620, 790, 95, 165, 1010, 10)
    wing_tip = intersect(tapered(600, 845, 70, 165, 1012, 8), half_plane(640, 990, 165, 1012))
    beak = tapered(790, 672, 40, 950, 706, 5)
    beak_top = intersect(beak, half_plane(950, 706, 790, 640))
    mouth = tapered(800, 684, 4, 895, 698, 2)
    cap = union(
        intersect(circle(695, 640, 131), half_plane(545, 700, 835, 612)),
        ellipse(575, 640, 50, 60, -25),
        smooth=20,
    )
    cap = intersect(cap, grow(body, 3))
    legs = [
        tapered(455, 1040, 13, 445, 1150, 11),
        tapered(560, 1040, 13, 570, 1150, 11),
    ]
    feet = [
        polygon([(410, 1160), (440, 1140), (490, 1146), (500, 1166), (425, 1172)]),
        polygon([(535, 1160), (565, 1140), (615, 1146), (625, 1166), (550, 1172)]),
    ]
    belly = intersect(ellipse(520, 1000, 230, 95, -12), body)

    def body_colour(x, y):
        # Lit from the upper right: the lower left falls into a soft shade.
        t = ((700 - x) * 0.4 + (y - 700) * 0.9) / 700.0
        return mix(FEATHER, FEATHER_SHADE, t)

    layers = [
        ("tail", tail, lambda x, y: mix(FEATHER, WING, (310 - x) / 240.0)),
        ("legs", union(*legs, *feet), BEAK),
        ("body", body, body_colour),
        ("belly", belly, FEATHER_SHADE, 0.55),
        ("wing", wing, lambda x, y: mix(WING, WING_DARK, (600 - x) / 450.0)),
        ("wing_tip", wing_tip, WING_DARK),
        ("feather1", tapered(520, 880, 5, 260, 985, 2), WING_DARK, 0.7),
        ("feather2", tapered(470, 930, 5, 250, 1000, 2), WING_DARK, 0.7),
        ("cap", cap, CAP),
        ("beak", beak, BEAK),
        ("beak_top", beak_top, BEAK_LIGHT, 0.6),
        ("mouth", mouth, hex_rgb("#9c2a22"), 0.9),
        ("blush", ellipse(765, 712, 30, 17, 10), BLUSH, 0.55),
        ("eye_ring", circle(742, 626, 31), FEATHER),
        ("eye", circle(746, 626, 21), OUTLINE),
        ("spark", circle(753, 617, 8), FEATHER),
        ("spark2", circle(739, 635, 3.5), FEATHER, 0.8),
    ]
    return layers, union(body, tail, wing, beak, *legs, *feet)


def paint_tern(canvas, outline=0.0):
    layers, silhouette = tern_shapes()
    if outline > 0.0:
        canvas.paint(grow(silhouette, outline), OUTLINE)
    for layer in layers:
        _, shape, colour, *alpha = layer
        canvas.paint(shape, colour, alpha[0] if alpha else 1.0)


# ---------------------------------------------------------------- the scene


def sky(y):
    if y < 700:
        return mix(NIGHT_TOP, NIGHT_MID, y / 700.0)
    return mix(NIGHT_MID, NIGHT_LOW, (y - 700) / 480.0)


def aurora_band(y0, amplitude, frequency, phase, thickness, fade_from, fade_to):
    def alpha_at(x, y):
        centre = y0 + amplitude * math.sin(x * frequency + phase) + 0.4 * amplitude * math.sin(
            x * frequency * 2.7 + phase * 1.3
        )
        d = y - centre
        # Light falls off slowly upwards (curtains) and quickly downwards.
        spread = thickness * (2.4 if d < 0 else 0.6)
        strength = math.exp(-(d * d) / (spread * spread))
        along = 0.5 + 0.5 * math.sin(x * 0.011 + phase)
        return strength * (fade_from + (fade_to - fade_from) * along)

    return alpha_at


def draw_scene():
    c = Canvas(WIDTH, HEIGHT)
    c.fill_rows(sky)

    bands = [
        (360, 70, 0.006, 0.3, 55, 0.15, 0.5, "#73daca"),
        (470, 55, 0.008, 2.1, 45, 0.1, 0.4, "#9ece6a"),
        (300, 40, 0.005, 4.0, 40, 0.05, 0.3, "#bb9af7"),
    ]
    for y0, amp, freq, phase, thick, f0, f1, colour in bands:
        top = y0 - amp * 1.4 - thick * 5
        bottom = y0 + amp * 1.4 + thick * 2
        c.glow((0, top, WIDTH, bottom), aurora_band(y0, amp, freq, phase, thick, f0, f1), hex_rgb(colour))

    rng = random.Random(1536)
    for _ in range(110):
        x = rng.uniform(10, WIDTH - 10)
        y = rng.uniform(10, 1100)
        if rng.random() < 0.6 and y > 700:
            y = rng.uniform(10, 700)
        radius = rng.choice((1.2, 1.6, 2.0, 2.6, 3.4))
        c.paint(circle(x, y, radius), STAR, rng.uniform(0.35, 0.95))

    c.paint(subtract(circle(820, 210, 70), circle(850, 185, 62)), MOON)
    c.glow(
        (700, 90, 940, 330),
        lambda x, y: max(0.0, 0.12 * (1.0 - math.hypot(x - 820, y - 210) / 120.0)),
        MOON,
    )

    # Distant ice shelf on the horizon.
    c.paint(
        polygon([(0, 1150), (120, 1118), (260, 1128), (340, 1105), (520, 1122), (700, 1100), (880, 1125), (1024, 1110), (1024, 1190), (0, 1190)]),
        hex_rgb("#3b4261"),
    )

    sea_top = 1180
    c.paint(
        polygon([(0, sea_top), (WIDTH, sea_top), (WIDTH, HEIGHT), (0, HEIGHT)]),
        lambda x, y: mix(SEA_TOP, SEA_LOW, (y - sea_top) / (HEIGHT - sea_top)),
    )
    for i in range(14):
        y = sea_top + 40 + i * 24 + (i * i) * 1.2
        x = 80 + (i * 197) % 820
        length = 70 + (i * 53) % 120
        c.paint(tapered(x, y, 2.5, x + length, y, 1.5), hex_rgb("#7aa2f7"), 0.18 + 0.02 * (i % 4))

    # Reflection of the moon on the water.
    for i in range(6):
        y = sea_top + 60 + i * 38
        half = 60 - i * 7
        c.paint(tapered(820 - half, y, 3, 820 + half, y, 3), MOON, 0.25 - i * 0.03)

    floe_top = [(150, 1175), (250, 1150), (420, 1142), (600, 1146), (760, 1158), (860, 1180)]
    floe = polygon(floe_top + [(830, 1235), (700, 1262), (300, 1266), (180, 1232)])
    c.paint(floe, lambda x, y: mix(ICE_LIGHT, ICE_SHADE, (y - 1150) / 110.0 + (x - 500) / 1400.0))
    c.paint(polygon([(180, 1232), (300, 1266), (700, 1262), (830, 1235), (800, 1252), (650, 1280), (320, 1284), (200, 1252)]), hex_rgb("#6f7fa3"))
    c.paint(ellipse(505, 1172, 200, 16), hex_rgb("#7f8db0"), 0.55)

    paint_tern(c)
    return c


def draw_icon():
    """The badge: a dark disc with a blue ring and the tern's figure inside."""
    icon = Canvas(ICON, ICON)
    icon.paint(circle(16, 16, 15.5), BADGE_RING)
    icon.paint(circle(16, 16, 14.3), BADGE)
    # Fit the bird (design box roughly 60..950 x 500..1175) into the disc.
    scale = 27.0 / 900.0
    tern = Canvas(ICON, ICON, scale=scale, origin=(520 - 16 / scale, 835 - 16.5 / scale))
    paint_tern(tern, outline=18.0)
    clip = Canvas(ICON, ICON)
    clip.paint(circle(16, 16, 14.3), (1.0, 1.0, 1.0))
    # The bird over the badge, cut to the disc so the ring stays clean.
    for i in range(ICON * ICON):
        if tern.a[i] > 0:
            f = clip.a[i]
            k = tern.a[i] * f
            keep = 1.0 - k
            icon.r[i] = tern.r[i] * f + icon.r[i] * keep
            icon.g[i] = tern.g[i] * f + icon.g[i] * keep
            icon.b[i] = tern.b[i] * f + icon.b[i] * keep
            icon.a[i] = k + icon.a[i] * keep
    return icon


# ---------------------------------------------------------------- PNG


def png_bytes(width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    stride = width * 4
    raw = bytearray()
    previous = bytes(stride)
    for y in range(height):
        row = rgba[y * stride : (y + 1) * stride]
        # Filter "Up": the sky and the sea change slowly from row to row.
        raw.append(2)
        raw.extend(bytes((a - b) & 0xFF for a, b in zip(row, previous)))
        previous = row
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
        + chunk(b"IEND", b"")
    )


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--png", default=os.path.join(root, "ui", "public", "mascot.png"))
    parser.add_argument("--icon", default=os.path.join(root, "icons", "icon-32x32.rgba"))
    args = parser.parse_args(argv)

    icon = draw_icon().straight_rgba()
    assert len(icon) == ICON * ICON * 4
    with open(args.icon, "wb") as f:
        f.write(icon)

    scene = draw_scene().straight_rgba()
    with open(args.png, "wb") as f:
        f.write(png_bytes(WIDTH, HEIGHT, scene))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
