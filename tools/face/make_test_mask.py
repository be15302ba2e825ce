#!/usr/bin/python3
"""Paints a test mask in the canonical face's texture layout: a half-clear checker over
the whole face (so the mesh's deformation shows), solid rings around the eyes, stripes on
the cheeks and a band across the forehead.

usage: make_test_mask.py CANONICAL_FACE.json OUT.png [SIZE]
"""
import json
import struct
import sys
import zlib

import numpy as np

# Landmarks around each eye, the cheeks and the forehead (indices of the 468-point mesh).
EYE_A = [33, 7, 163, 144, 145, 153, 154, 155, 133, 173, 157, 158, 159, 160, 161, 246]
EYE_B = [263, 249, 390, 373, 374, 380, 381, 382, 362, 398, 384, 385, 386, 387, 388, 466]
CHEEK_A = 50
CHEEK_B = 280
FOREHEAD = [54, 103, 67, 109, 10, 338, 297, 332, 284]


def write_png(path, rgba):
    h, w, _ = rgba.shape
    raw = b"".join(b"\x00" + rgba[y].tobytes() for y in range(h))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def fill_triangle(img, pts, colour):
    h, w, _ = img.shape
    (x0, y0), (x1, y1), (x2, y2) = pts
    xmin, xmax = int(max(min(x0, x1, x2), 0)), int(min(max(x0, x1, x2) + 1, w))
    ymin, ymax = int(max(min(y0, y1, y2), 0)), int(min(max(y0, y1, y2) + 1, h))
    if xmin >= xmax or ymin >= ymax:
        return
    ys, xs = np.mgrid[ymin:ymax, xmin:xmax] + 0.5
    d = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2)
    if abs(d) < 1e-9:
        return
    a = ((y1 - y2) * (xs - x2) + (x2 - x1) * (ys - y2)) / d
    b = ((y2 - y0) * (xs - x2) + (x0 - x2) * (ys - y2)) / d
    inside = (a >= 0) & (b >= 0) & (a + b <= 1)
    img[ymin:ymax, xmin:xmax][inside] = colour


def fill_polygon(img, pts, colour):
    # A fan from the centre works for the convex-ish rings used here.
    c = np.mean(pts, axis=0)
    for i in range(len(pts)):
        fill_triangle(img, [c, pts[i], pts[(i + 1) % len(pts)]], colour)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    size = int(argv[3]) if len(argv) > 3 else 512
    face = json.load(open(argv[1]))
    uv = np.array(face["uvs"], dtype=np.float64).reshape(-1, 2) * size
    tris = np.array(face["triangles"]).reshape(-1, 3)
    img = np.zeros((size, size, 4), dtype=np.uint8)
    for t in tris:
        fill_triangle(img, uv[t], (255, 255, 255, 110))
    ys, xs = np.mgrid[0:size, 0:size]
    dark = ((xs * 16 // size + ys * 16 // size) % 2 == 1) & (img[..., 3] > 0)
    img[dark] = (40, 90, 220, 120)
    for ring in (EYE_A, EYE_B):
        pts = uv[ring]
        c = pts.mean(axis=0)
        fill_polygon(img, c + (pts - c) * 1.6, (250, 200, 30, 235))
        fill_polygon(img, pts, (0, 0, 0, 0))
    for cheek in (CHEEK_A, CHEEK_B):
        cx, cy = uv[cheek]
        for k in range(3):
            y = cy - size * 0.03 + k * size * 0.03
            fill_polygon(img, np.array([[cx - size * 0.06, y], [cx + size * 0.06, y],
                                        [cx + size * 0.06, y + size * 0.012],
                                        [cx - size * 0.06, y + size * 0.012]]),
                         (220, 30, 40, 240))
    band = uv[FOREHEAD]
    fill_polygon(img, np.vstack([band, band[::-1] + [0, size * 0.05]]), (30, 160, 70, 220))
    write_png(argv[2], img)
    print("test mask %dx%d -> %s" % (size, size, argv[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
