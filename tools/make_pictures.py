#!/usr/bin/env python3
"""Draws the module's built-in UI pictures as PNG files under assets/resources/UI (and
the tracker panels' under assets/resources/Panels).

Run again after a change; the output is deterministic, so unchanged pictures stay
byte-identical in git.
"""
import math
import os
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "resources", "UI")


def write_png(path, width, height, pixel):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            r, g, b, a = pixel(x + 0.5, y + 0.5)
            row += bytes((int(r), int(g), int(b), int(a)))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def coverage(d):
    """Signed distance (negative inside) to anti-aliased coverage 0..1."""
    return max(0.0, min(1.0, 0.5 - d))


def rounded_rect(x, y, w, h, r):
    qx = abs(x - w / 2) - (w / 2 - r)
    qy = abs(y - h / 2) - (h / 2 - r)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


def over(base, color, alpha):
    r, g, b, a = base
    cr, cg, cb = color
    out_a = alpha + a / 255 * (1 - alpha)
    if out_a <= 0:
        return (0, 0, 0, 0)
    mix = lambda c, bc: (c * alpha + bc * a / 255 * (1 - alpha)) / out_a
    return (mix(cr, r), mix(cg, g), mix(cb, b), out_a * 255)


def panel(x, y):
    c = coverage(rounded_rect(x, y, 64, 64, 14))
    return (255, 255, 255, 255 * c)


def back_button(fill):
    def px(x, y):
        base = (0, 0, 0, 0)
        base = over(base, fill, coverage(math.hypot(x - 48, y - 48) - 44))
        # A left-pointing chevron: two thick strokes meeting at (36, 48).
        def seg(ax, ay, bx, by):
            vx, vy = bx - ax, by - ay
            t = max(0, min(1, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
            return math.hypot(x - (ax + t * vx), y - (ay + t * vy)) - 5
        d = min(seg(56, 26, 34, 48), seg(34, 48, 56, 70))
        return over(base, (255, 255, 255), coverage(d))
    return px


def warning(x, y):
    # A rounded yellow triangle with an exclamation mark.
    base = (0, 0, 0, 0)
    cx, top, bottom, half = 64, 14, 112, 56
    # Distance to the triangle's edges (inside negative).
    n = math.hypot(bottom - top, half)
    left = ((x - cx) * (bottom - top) - (y - top) * (-half)) / n
    right = (-(x - cx) * (bottom - top) - (y - top) * (-half)) / n
    d = max(-left, -right, y - bottom)
    base = over(base, (246, 190, 40), coverage(d - 2))
    bar = rounded_rect(x - 57, y - 44, 14, 40, 6)
    dot = math.hypot(x - 64, y - 98) - 7
    return over(base, (40, 30, 10), coverage(min(bar, dot)))


def checker(x, y):
    # Eight-pixel squares in two colours the demo's pixel tests look for.
    on = (int(x) // 8 + int(y) // 8) % 2 == 0
    return (230, 60, 40, 255) if on else (250, 250, 250, 255)


def demo_button(fill):
    def px(x, y):
        c = coverage(rounded_rect(x, y, 160, 64, 12))
        return (fill[0], fill[1], fill[2], 255 * c)
    return px


# One colour per button state, far enough apart for a pixel test to tell them apart.
DEMO_BUTTONS = {
    "normal": (40, 120, 200),
    "highlighted": (90, 200, 250),
    "pressed": (20, 50, 100),
    "selected": (240, 170, 40),
    "disabled": (128, 128, 128),
}


def ring(x, y):
    # The advertisement count-down's ring; the fill image drains it radially.
    r = math.hypot(x - 64, y - 64)
    return (255, 255, 255, 255 * coverage(abs(r - 52) - 8))


def close_button(x, y):
    # A dark disc with a white cross.
    base = over((0, 0, 0, 0), (20, 20, 20), 0.8 * coverage(math.hypot(x - 32, y - 32) - 30))
    def seg(ax, ay, bx, by):
        vx, vy = bx - ax, by - ay
        t = max(0, min(1, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
        return math.hypot(x - (ax + t * vx), y - (ay + t * vy)) - 3.5
    d = min(seg(20, 20, 44, 44), seg(44, 20, 20, 44))
    return over(base, (255, 255, 255), coverage(d))


def loading_ball(x, y):
    # A football seen from the side: a brown lens with white laces across its middle.
    dx, dy = (x - 128) / 112, (y - 80) / 64
    d = (math.hypot(dx, dy) - 1) * 64
    base = over((0, 0, 0, 0), (120, 62, 28), coverage(d))
    seam = max(abs(y - 80) - 2.5, abs(x - 128) - 44)
    laces = min(max(abs(x - (96 + 16 * i)) - 2.5, abs(y - 80) - 12) for i in range(5))
    if d < 0:
        base = over(base, (245, 245, 240), coverage(min(seam, laces)))
    return base


def timeout_pips(left):
    # Three time-out pips side by side: the ones a team has left are lit.
    def px(x, y):
        base = (0, 0, 0, 0)
        for i in range(3):
            d = rounded_rect(x - 4 - i * 32, y - 4, 24, 12, 5)
            if i < left:
                base = over(base, (255, 204, 0), coverage(d))
            else:
                base = over(base, (255, 255, 255), 0.35 * coverage(abs(d + 1.5) - 1.5))
        return base
    return px


def possession(x, y):
    # A small football: the marker beside the team that has the ball.
    dx, dy = (x - 24) / 21, (y - 14) / 11
    d = (math.hypot(dx, dy) - 1) * 11
    base = over((0, 0, 0, 0), (150, 78, 34), coverage(d))
    laces = min(max(abs(x - (18 + 6 * i)) - 1.2, abs(y - 14) - 4) for i in range(3))
    seam = max(abs(y - 14) - 1.2, abs(x - 24) - 9)
    if d < 0:
        base = over(base, (250, 250, 245), coverage(min(seam, laces)))
    return base


def band(top, bottom):
    # A vertical gradient for the header and the panels' backgrounds.
    def px(x, y):
        t = y / 64
        return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(3)) + (255,)
    return px


def bar(x, y):
    # The statistics' fill bar; tinted in the team colour.
    return (255, 255, 255, 255 * coverage(rounded_rect(x, y, 128, 16, 7)))


def stats_icon(x, y):
    # Three rising bars on a rounded tab: the stats button.
    base = over((0, 0, 0, 0), (11, 31, 58), 0.92 * coverage(rounded_rect(x, y, 64, 64, 14)))
    for i, h in enumerate((16, 28, 40)):
        d = rounded_rect(x - 14 - i * 13, y - (52 - h), 10, h, 2)
        base = over(base, (255, 204, 0) if i == 2 else (255, 255, 255), coverage(d))
    return base


def app_icon(x, y):
    """The window's icon: a football on the tracker's navy, in a rounded square."""
    base = (0, 0, 0, 0)
    base = over(base, (14, 34, 68), coverage(rounded_rect(x, y, 64, 64, 12)))
    # The ball: a lens of two circle arcs, tilted by 35 degrees.
    cx, cy = x - 32, y - 32
    a = math.radians(35)
    u, v = cx * math.cos(a) + cy * math.sin(a), -cx * math.sin(a) + cy * math.cos(a)
    lens = max(math.hypot(u, v - 30) - 43, math.hypot(u, v + 30) - 43)
    base = over(base, (140, 72, 34), coverage(lens))
    # The laces: a seam along the ball and four stitches across it.
    lace = abs(v) - 1.0 if abs(u) < 10 else 99
    for k in (-7.5, -2.5, 2.5, 7.5):
        if abs(v) < 4.5:
            lace = min(lace, abs(u - k) - 0.9)
    base = over(base, (245, 245, 240), coverage(lace))
    return base


def panel_pictures():
    out = os.path.join(ROOT, "..", "Panels")
    os.makedirs(out, exist_ok=True)
    for left in range(4):
        write_png(os.path.join(out, "timeouts_%d.png" % left), 96, 20, timeout_pips(left))
    write_png(os.path.join(out, "possession.png"), 48, 28, possession)
    write_png(os.path.join(out, "header_band.png"), 4, 64, band((18, 40, 78), (6, 16, 34)))
    write_png(os.path.join(out, "panel_band.png"), 4, 64, band((12, 30, 58), (4, 12, 26)))
    write_png(os.path.join(out, "bar.png"), 128, 16, bar)
    write_png(os.path.join(out, "stats_button.png"), 64, 64, stats_icon)


def main():
    os.makedirs(ROOT, exist_ok=True)
    write_png(os.path.join(ROOT, "panel.png"), 64, 64, panel)
    write_png(os.path.join(ROOT, "back_button.png"), 96, 96, back_button((28, 86, 160)))
    write_png(os.path.join(ROOT, "back_button_pressed.png"), 96, 96, back_button((14, 50, 100)))
    write_png(os.path.join(ROOT, "back_button_disabled.png"), 96, 96, back_button((120, 120, 120)))
    write_png(os.path.join(ROOT, "warning.png"), 128, 128, warning)
    demo = os.path.join(ROOT, "..", "Demo")
    os.makedirs(demo, exist_ok=True)
    write_png(os.path.join(demo, "checker.png"), 64, 64, checker)
    for name, fill in DEMO_BUTTONS.items():
        write_png(os.path.join(demo, "button_%s.png" % name), 160, 64, demo_button(fill))
    write_png(os.path.join(ROOT, "ring.png"), 128, 128, ring)
    write_png(os.path.join(ROOT, "close_button.png"), 64, 64, close_button)
    write_png(os.path.join(ROOT, "loading_ball.png"), 256, 160, loading_ball)
    write_png(os.path.join(ROOT, "app_icon.png"), 64, 64, app_icon)
    panel_pictures()
    return 0


if __name__ == "__main__":
    sys.exit(main())
