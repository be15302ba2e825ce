#!/usr/bin/env python3
"""Draws the football field's pictures as PNG files under assets/resources/Field.

The turf covers the field frame from end line to end line: x from -99 to +99 (the goal
lines at +-82.5, 1.65 units a yard) and z from -44 to +44 (53 1/3 yards). Numbers and
letters are drawn with a small stroke font so no font file is needed. The output is
deterministic; run again after a change.
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "resources", "Field")

YARD = 1.65
HALF_X = 99.0   # end line
HALF_Z = 44.0   # sideline
PX = 12         # pixels per field unit


class Canvas:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.w, self.h = width, height
        self.px = [bytearray(bytes(fill) * width) for _ in range(height)]

    def blend(self, x, y, color, alpha):
        if alpha <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        row = self.px[y]
        i = 4 * x
        r, g, b = color[:3]
        a = alpha * (color[3] / 255 if len(color) > 3 else 1)
        da = row[i + 3] / 255
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        for k, c in enumerate((r, g, b)):
            row[i + k] = int(round((c * a + row[i + k] * da * (1 - a)) / oa))
        row[i + 3] = int(round(oa * 255))

    def shape(self, x0, y0, x1, y1, dist, color):
        """Fills where the signed distance (pixels, negative inside) is below zero."""
        for y in range(max(0, int(y0) - 1), min(self.h, int(y1) + 2)):
            for x in range(max(0, int(x0) - 1), min(self.w, int(x1) + 2)):
                d = dist(x + 0.5, y + 0.5)
                if d < 0.5:
                    self.blend(x, y, color, max(0.0, min(1.0, 0.5 - d)))

    def rect(self, x0, y0, x1, y1, color):
        self.shape(x0, y0, x1, y1, lambda x, y: max(x0 - x, x - x1, y0 - y, y - y1), color)

    def capsule(self, ax, ay, bx, by, r, color):
        vx, vy = bx - ax, by - ay
        ll = vx * vx + vy * vy or 1e-9

        def d(x, y):
            t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / ll))
            return math.hypot(x - ax - t * vx, y - ay - t * vy) - r
        self.shape(min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r, d, color)

    def circle(self, cx, cy, r, color, ring=None):
        if ring is None:
            d = lambda x, y: math.hypot(x - cx, y - cy) - r
        else:
            d = lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - ring
        pad = r + (ring or 0)
        self.shape(cx - pad, cy - pad, cx + pad, cy + pad, d, color)

    def polygon(self, pts, color):
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]

        def d(x, y):
            inside = False
            best = 1e9
            n = len(pts)
            for i in range(n):
                ax, ay = pts[i]
                bx, by = pts[(i + 1) % n]
                if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                    inside = not inside
                vx, vy = bx - ax, by - ay
                t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
                best = min(best, math.hypot(x - ax - t * vx, y - ay - t * vy))
            return -best if inside else best
        self.shape(min(xs), min(ys), max(xs), max(ys), d, color)

    def save(self, name, opaque=False):
        """Writes RGBA, or RGB when `opaque`: a picture without an alpha channel is drawn
        in the opaque pass, so whatever lies on it is never hidden by the blended sorting."""
        def row(r):
            if not opaque:
                return bytes(r)
            rgb = bytearray(3 * self.w)
            for k in range(3):
                rgb[k::3] = r[k::4]
            return bytes(rgb)
        raw = b"".join(b"\x00" + row(r) for r in self.px)

        def chunk(kind, data):
            c = struct.pack(">I", len(data)) + kind + data
            return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 2 if opaque else 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9))
        png += chunk(b"IEND", b"")
        with open(os.path.join(ROOT, name), "wb") as f:
            f.write(png)


# A stroke font on a 1 x 1.6 box, y up. Only the glyphs the field uses.
GLYPHS = {
    "0": [[(0, 0), (1, 0), (1, 1.6), (0, 1.6), (0, 0)]],
    "1": [[(0.5, 0), (0.5, 1.6), (0.15, 1.3)]],
    "2": [[(0, 1.6), (1, 1.6), (1, 0.8), (0, 0.8), (0, 0), (1, 0)]],
    "3": [[(0, 1.6), (1, 1.6), (1, 0), (0, 0)], [(0.25, 0.8), (1, 0.8)]],
    "4": [[(0, 1.6), (0, 0.8), (1, 0.8)], [(0.8, 1.6), (0.8, 0)]],
    "5": [[(1, 1.6), (0, 1.6), (0, 0.8), (1, 0.8), (1, 0), (0, 0)]],
    "T": [[(0, 1.6), (1, 1.6)], [(0.5, 1.6), (0.5, 0)]],
    "O": [[(0, 0), (1, 0), (1, 1.6), (0, 1.6), (0, 0)]],
    "U": [[(0, 1.6), (0, 0), (1, 0), (1, 1.6)]],
    "C": [[(1, 1.6), (0, 1.6), (0, 0), (1, 0)]],
    "H": [[(0, 0), (0, 1.6)], [(1, 0), (1, 1.6)], [(0, 0.8), (1, 0.8)]],
    "D": [[(0, 0), (0, 1.6), (0.65, 1.6), (1, 1.25), (1, 0.35), (0.65, 0), (0, 0)]],
    "W": [[(0, 1.6), (0.2, 0), (0.5, 0.9), (0.8, 0), (1, 1.6)]],
    "N": [[(0, 0), (0, 1.6), (1, 0), (1, 1.6)]],
}


def text(canvas, s, cx, cy, height, stroke, color, angle=0.0, spacing=0.45):
    """Draws `s` centred on (cx, cy) in pixels (y down), letters `height` pixels tall,
    turned by `angle` degrees counter-clockwise as seen."""
    scale = height / 1.6
    width = len(s) + spacing * (len(s) - 1)
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def to_px(gx, gy):
        x, y = (gx - width / 2) * scale, (gy - 0.8) * scale
        return cx + x * ca - y * sa, cy - (x * sa + y * ca)
    for i, ch in enumerate(s):
        ox = i * (1 + spacing)
        for stroke_pts in GLYPHS[ch]:
            for (ax, ay), (bx, by) in zip(stroke_pts, stroke_pts[1:]):
                pa, pb = to_px(ox + ax, ay), to_px(ox + bx, by)
                canvas.capsule(pa[0], pa[1], pb[0], pb[1], stroke / 2, color)


def field_turf():
    w, h = int(2 * HALF_X * PX), int(2 * HALF_Z * PX)
    light, dark = (58, 140, 64), (47, 122, 54)
    endzone = (30, 92, 44)
    c = Canvas(w, h)
    # Mown stripes five yards wide between the goal lines; darker end zones.
    base = bytearray()
    for x in range(w):
        fx = (x + 0.5) / PX - HALF_X
        if abs(fx) > 50 * YARD:
            col = endzone
        else:
            col = light if int((fx + 50 * YARD) // (5 * YARD)) % 2 == 0 else dark
        base += bytes(col) + b"\xff"
    for y in range(h):
        # A soft vignette toward the sidelines keeps the middle of the field brightest.
        fz = abs((y + 0.5) / PX - HALF_Z) / HALF_Z
        k = 1.0 - 0.10 * fz * fz
        c.px[y] = bytearray(int(v * k) if (i % 4) != 3 else 255 for i, v in enumerate(base))

    def X(fx):
        return (fx + HALF_X) * PX

    def Z(fz):  # field z to picture row: the top row is the far sideline (+z)
        return (HALF_Z - fz) * PX

    white = (250, 250, 250)
    line = 0.32 * PX
    # Border: sidelines and end lines.
    inset = 0.6
    c.rect(X(-HALF_X + inset), Z(HALF_Z - inset) - line, X(HALF_X - inset), Z(HALF_Z - inset), white)
    c.rect(X(-HALF_X + inset), Z(-HALF_Z + inset), X(HALF_X - inset), Z(-HALF_Z + inset) + line, white)
    c.rect(X(-HALF_X + inset), Z(HALF_Z - inset), X(-HALF_X + inset) + line, Z(-HALF_Z + inset), white)
    c.rect(X(HALF_X - inset) - line, Z(HALF_Z - inset), X(HALF_X - inset), Z(-HALF_Z + inset), white)
    # Yard lines every five yards, goal lines a little wider.
    for yard in range(0, 101, 5):
        fx = (yard - 50) * YARD
        half = (0.42 if yard in (0, 100) else 0.16) * PX
        c.rect(X(fx) - half, Z(HALF_Z - inset), X(fx) + half, Z(-HALF_Z + inset), white)
    # Hash marks every yard: at the sidelines and on the two inbound lines.
    hash_z = 3.1 * YARD
    for yard in range(1, 100):
        if yard % 5 == 0:
            continue
        fx = (yard - 50) * YARD
        half = 0.11 * PX
        for z0, z1 in ((HALF_Z - inset - 1.3, HALF_Z - inset), (-HALF_Z + inset, -HALF_Z + inset + 1.3),
                       (hash_z, hash_z + 1.2), (-hash_z - 1.2, -hash_z)):
            c.rect(X(fx) - half, Z(z1), X(fx) + half, Z(z0), white)
    # Yard numbers every ten yards on both halves, with arrows toward the nearer goal.
    num_h = 4.2 * PX
    for yard in range(10, 100, 10):
        label = str(yard if yard <= 50 else 100 - yard)
        fx = (yard - 50) * YARD
        for fz in (HALF_Z - 13.5, -HALF_Z + 13.5):
            text(c, label, X(fx), Z(fz), num_h, 0.55 * PX, white, spacing=0.5)
            if yard != 50:
                d = -1 if yard < 50 else 1
                ax = X(fx) + d * 4.4 * PX
                tip = ax + d * 1.3 * PX
                c.polygon([(tip, Z(fz)), (ax, Z(fz) - 0.7 * PX), (ax, Z(fz) + 0.7 * PX)], white)
    # The midfield spot.
    c.circle(X(0), Z(0), 1.2 * PX, white, ring=0.16 * PX)
    c.save("FieldTurf.png", opaque=True)


def marker():
    s = 96
    c = Canvas(s, s)
    c.circle(s / 2, s / 2 + 3, 40, (0, 0, 0, 90))
    c.circle(s / 2, s / 2, 40, (255, 255, 255))
    c.circle(s / 2, s / 2, 28, (30, 40, 60))
    c.circle(s / 2, s / 2, 17, (255, 255, 255))
    c.save("Marker.png")


def point_a():
    s = 128
    c = Canvas(s, s)
    for r in range(60, 44, -2):  # a soft halo
        c.circle(s / 2, s / 2, r, (255, 255, 255, int(10 + (60 - r) * 4)), ring=1.2)
    c.circle(s / 2, s / 2, 42, (255, 255, 255))
    c.circle(s / 2, s / 2, 34, (255, 255, 255, 0))
    c.circle(s / 2, s / 2, 34, (230, 230, 230))
    c.circle(s / 2, s / 2, 36, (255, 255, 255), ring=3)
    c.save("PointA.png")


def point_b():
    s = 96
    c = Canvas(s, s)
    c.circle(s / 2, s / 2, 36, (255, 255, 255), ring=6)
    c.capsule(s / 2 - 18, s / 2, s / 2 + 18, s / 2, 4, (255, 255, 255))
    c.capsule(s / 2, s / 2 - 18, s / 2, s / 2 + 18, 4, (255, 255, 255))
    c.save("PointB.png")


def touchdown():
    # Portrait: u runs along the field (x), v across it (z); the text reads from the near
    # sideline toward the far one.
    w, h = 198, 1056
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            edge = min(x, w - 1 - x) / (w / 2)
            a = 0.55 + 0.45 * (1 - edge)
            c.px[y][4 * x:4 * x + 4] = bytes((255, 196, 40, int(255 * min(1.0, a * 1.1))))
    text(c, "TOUCHDOWN", w / 2, h / 2, 110, 20, (255, 255, 255), angle=90, spacing=0.35)
    c.save("TouchDown.png")


def down_sign():
    w, h = 256, 128
    c = Canvas(w, h)
    orange = (255, 140, 0)
    r = 22
    def rounded(x, y):
        qx = abs(x - w / 2) - (w / 2 - 6 - r)
        qy = abs(y - h / 2) - (h / 2 - 6 - r)
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    c.shape(0, 0, w, h, lambda x, y: rounded(x, y + 4), (0, 0, 0, 80))
    c.shape(0, 0, w, h, rounded, orange)
    c.shape(0, 0, w, h, lambda x, y: abs(rounded(x, y) + 5) - 2.5, (255, 255, 255))
    # An arrow pointing along +x: the way the offence is going.
    c.rect(48, h / 2 - 14, 150, h / 2 + 14, (255, 255, 255))
    c.polygon([(210, h / 2), (146, h / 2 - 40), (146, h / 2 + 40)], (255, 255, 255))
    c.save("DownSign.png")


def logo_spot():
    s = 128
    c = Canvas(s, s)
    c.circle(s / 2, s / 2, 58, (255, 255, 255, 60), ring=3)
    c.save("LogoSpot.png")


def sideline_board():
    w, h = 1024, 64
    c = Canvas(w, h)
    for y in range(h):
        t = y / (h - 1)
        col = (int(16 + 14 * t), int(30 + 16 * t), int(58 + 22 * t), 255)
        c.px[y] = bytearray(bytes(col) * w)
    c.rect(0, 0, w, 3, (255, 196, 40))
    c.rect(0, h - 3, w, h, (255, 196, 40))
    c.save("SidelineBoard.png", opaque=True)


if __name__ == "__main__":
    os.makedirs(ROOT, exist_ok=True)
    for draw in (marker, point_a, point_b, touchdown, down_sign, logo_spot, sideline_board, field_turf):
        draw()
        print("drew", draw.__name__)
