#!/usr/bin/env python3
"""Writes the hostile inputs of bench/reliability/hostile_memory.sh and of the tests.

  make_hostile.py bomb DIR        a bundle source folder of 300 small PNGs of 2048x2048
  make_hostile.py deep FILE       a manifest bundle whose manifest.json nests 30 Mi arrays
  make_hostile.py bigpng FILE [W H]  a PNG of W x H (default 20000 x 20000), all black
"""
import os
import struct
import sys
import zipfile
import zlib


def png(path, width, height):
    """A black RGB PNG, deflated row by row so no picture is ever held in memory."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        deflate = zlib.compressobj(9)
        row = b"\x00" * (1 + 3 * width)
        data = bytearray()
        for _ in range(height):
            data += deflate.compress(row)
            if len(data) > 1 << 20:
                out.write(chunk(b"IDAT", bytes(data)))
                data.clear()
        data += deflate.flush()
        out.write(chunk(b"IDAT", bytes(data)))
        out.write(chunk(b"IEND", b""))


def bomb(folder):
    """300 pictures of 2048 x 2048 wherever the face-paint scene looks for pictures."""
    one = os.path.join(folder, "one.png")
    os.makedirs(folder, exist_ok=True)
    png(one, 2048, 2048)
    with open(one, "rb") as f:
        picture = f.read()
    os.remove(one)
    names = []
    for i in range(100):
        names.append(f"assets/images/mask_icons/mask{i}_icon.png")
        names.append(f"assets/resources/mask{i}.png")
    for i in range(50):
        names.append(f"assets/textures/texture{i}.png")
    ui = ["headline_bar", "headline_bar_sponsor", "photo_frame", "photo_frame_capture",
          "camera_button", "bottom_cam_seg", "bottom_cam_seg_logo", "share_button",
          "back_button", "mask_button", "mask_button_tap"]
    names += [f"assets/images/ui/{n}.png" for n in ui]
    names += [f"assets/images/ui/extra{i}.png" for i in range(50 - len(ui) - 2)]
    names += ["assets/images/splash/mobile_splash.png", "assets/textures/FootballHelmet_albedo.png"]
    for name in names:
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(picture)


def deep(path):
    """A manifest bundle of some 60 KB whose manifest.json is 30 Mi "[" and 30 Mi "]"."""
    depth = 30 << 20
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("manifest.json", b"[" * depth + b"]" * depth)


def main():
    kind, target = sys.argv[1], sys.argv[2]
    if kind == "bomb":
        bomb(target)
    elif kind == "deep":
        deep(target)
    elif kind == "bigpng":
        w = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
        h = int(sys.argv[4]) if len(sys.argv) > 4 else 20000
        png(target, w, h)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
