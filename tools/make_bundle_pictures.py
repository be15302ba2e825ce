#!/usr/bin/env python3
"""Draws the sample team bundle's artwork, hashtags and helmet model.

Writes, below assets/bundles/Android/facepaintbundle/ at their bundle paths: every
screen-artwork file of the face-paint scene (headline bars, photo frames, the four sponsor
corners, camera, share and back buttons, bottom bar segments), the mask button in its normal
and tapped look, the helmet texture and icon, the hashtag file, the two splash pictures and
the helmet model (OBJ). The same model goes to assets/resources/Models/FootballHelmet.obj
for scenes that show it without a bundle.

Needs Pillow (Debian's python3-pil) and the DejaVu fonts; run with the system Python
(/usr/bin/python3 tools/make_bundle_pictures.py). The output is deterministic, so unchanged
pictures stay byte-identical in git.
"""
import math
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "assets", "bundles", "Android", "facepaintbundle")
MODELS = os.path.join(HERE, "..", "assets", "resources", "Models")
FONT_DIR = "/usr/share/fonts/truetype/dejavu"

# The sample team: the Harbor City Mariners.
TEAM = "MARINERS"
CITY = "HARBOR CITY"
NAVY = (11, 31, 58)
ORANGE = (242, 106, 33)
SILVER = (196, 204, 214)
WHITE = (255, 255, 255)
SPONSOR = (0, 122, 94)  # the sample sponsor, "Tidewater Bank"

SS = 4  # supersampling factor: shapes are drawn large and scaled down for smooth edges


def font(size, bold=True, condensed=False):
    name = "DejaVuSans"
    if condensed:
        name += "Condensed"
    if bold:
        name += "-Bold"
    return ImageFont.truetype(os.path.join(FONT_DIR, name + ".ttf"), size)


def out(path):
    full = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    return full


class Canvas:
    """A supersampled RGBA drawing that saves at its final size."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), fill)
        self.d = ImageDraw.Draw(self.img)

    def s(self, *v):
        return [x * SS for x in v]

    def rrect(self, x, y, w, h, r, fill, outline=None, width=0):
        self.d.rounded_rectangle(self.s(x, y, x + w, y + h), radius=r * SS, fill=fill,
                                 outline=outline, width=int(round(width * SS)))

    def rect(self, x, y, w, h, fill):
        self.d.rectangle(self.s(x, y, x + w - 1.0 / SS, y + h - 1.0 / SS), fill=fill)

    def circle(self, cx, cy, r, fill, outline=None, width=0):
        self.d.ellipse(self.s(cx - r, cy - r, cx + r, cy + r), fill=fill, outline=outline,
                       width=int(round(width * SS)))

    def poly(self, pts, fill):
        self.d.polygon([(x * SS, y * SS) for x, y in pts], fill=fill)

    def line(self, pts, fill, width):
        self.d.line([(x * SS, y * SS) for x, y in pts], fill=fill, width=int(width * SS),
                    joint="curve")

    def text(self, cx, cy, text, size, fill, bold=True, condensed=False, max_w=None):
        f = font(max(1, int(size * SS)), bold, condensed)
        box = self.d.textbbox((0, 0), text, font=f)
        tw = box[2] - box[0]
        if max_w and tw > max_w * SS:
            return self.text(cx, cy, text, size * max_w * SS / tw, fill, bold, condensed)
        th = box[3] - box[1]
        self.d.text((cx * SS - tw / 2 - box[0], cy * SS - th / 2 - box[1]), text, font=f,
                    fill=fill)

    def save(self, path):
        self.img.resize((self.w, self.h), Image.LANCZOS).save(out(path), optimize=True)


def anchor_mark(c, cx, cy, r, color):
    """The team's mark: an anchor inside a ring."""
    c.circle(cx, cy, r, None, outline=color, width=max(2, r * 0.09))
    c.circle(cx, cy - r * 0.52, r * 0.12, None, outline=color, width=max(2, r * 0.06))
    c.line([(cx, cy - r * 0.40), (cx, cy + r * 0.55)], color, max(2, r * 0.1))
    c.line([(cx - r * 0.32, cy - r * 0.22), (cx + r * 0.32, cy - r * 0.22)], color, r * 0.08)
    pts = []
    for i in range(25):
        a = math.pi * (0.1 + 0.8 * i / 24)
        pts.append((cx + math.cos(a) * r * 0.48, cy + r * 0.1 + math.sin(a) * r * 0.45))
    c.line(pts, color, max(2, r * 0.09))


def sponsor_logo(c, x, y, w, h):
    c.rrect(x, y, w, h, h * 0.22, SPONSOR + (235,))
    c.circle(x + h * 0.5, y + h * 0.5, h * 0.3, WHITE + (255,))
    c.poly([(x + h * 0.32, y + h * 0.62), (x + h * 0.5, y + h * 0.3), (x + h * 0.68, y + h * 0.62)],
           SPONSOR + (255,))
    c.text(x + h * 0.95 + (w - h * 1.05) / 2, y + h * 0.38, "TIDEWATER", h * 0.26, WHITE + (255,),
           max_w=w - h * 1.1)
    c.text(x + h * 0.95 + (w - h * 1.05) / 2, y + h * 0.7, "BANK", h * 0.2, WHITE + (220,),
           bold=False, max_w=w - h * 1.1)


def headline_bars():
    c = Canvas(720, 120)
    c.rect(0, 0, 720, 120, NAVY + (255,))
    c.rect(0, 108, 720, 12, ORANGE + (255,))
    anchor_mark(c, 64, 56, 40, WHITE + (255,))
    c.text(400, 40, TEAM, 56, WHITE + (255,), max_w=560)
    c.text(400, 88, CITY + " FACE PAINT", 22, SILVER + (255,), bold=False)
    c.save("assets/images/ui/headline_bar.png")

    c = Canvas(480, 80)
    sponsor_logo(c, 0, 0, 480, 80)
    c.save("assets/images/ui/headline_bar_sponsor.png")


def photo_frames():
    # The frame on screen: team bars top and bottom, a thin border, the middle left open.
    c = Canvas(720, 1280)
    c.rect(0, 0, 720, 1280, NAVY + (255,))
    c.d.rectangle(c.s(24, 150, 696, 1110), fill=(0, 0, 0, 0))
    c.d.rectangle(c.s(24, 150, 696, 1110), outline=ORANGE + (255,), width=6 * SS)
    c.text(360, 1150, "#" + TEAM + "FACE", 34, WHITE + (255,))
    c.save("assets/images/ui/photo_frame.png")

    # The frame drawn into a capture: a rounded border with the wordmark at the bottom.
    c = Canvas(720, 1280)
    c.rrect(10, 10, 700, 1260, 36, None, outline=NAVY + (255,), width=20)
    c.rrect(24, 24, 672, 1232, 28, None, outline=ORANGE + (255,), width=6)
    c.rrect(200, 1180, 320, 70, 35, NAVY + (255,))
    c.text(360, 1215, TEAM, 40, WHITE + (255,), max_w=290)
    c.save("assets/images/ui/photo_frame_capture.png")

    for corner in ("top_left", "bottom_left", "bottom_right", "top_right"):
        c = Canvas(220, 90)
        sponsor_logo(c, 4, 4, 212, 82)
        c.save("assets/images/ui/photo_frame_sponsor_%s.png" % corner)


def buttons():
    c = Canvas(160, 160)
    c.circle(80, 80, 74, WHITE + (255,))
    c.circle(80, 80, 62, ORANGE + (255,))
    c.rrect(44, 58, 72, 50, 10, WHITE + (255,))
    c.rrect(66, 48, 28, 14, 4, WHITE + (255,))
    c.circle(80, 83, 17, ORANGE + (255,))
    c.circle(80, 83, 10, WHITE + (255,))
    c.save("assets/images/ui/camera_button.png")

    c = Canvas(360, 160)
    c.rect(0, 0, 360, 160, NAVY + (242,))
    c.rect(0, 0, 360, 8, ORANGE + (255,))
    c.save("assets/images/ui/bottom_cam_seg.png")

    c = Canvas(160, 160)
    c.circle(80, 80, 72, NAVY + (255,))
    anchor_mark(c, 80, 80, 60, WHITE + (255,))
    c.save("assets/images/ui/bottom_cam_seg_logo.png")

    c = Canvas(120, 120)
    c.circle(60, 60, 54, WHITE + (235,))
    c.line([(40, 66), (40, 88), (80, 88), (80, 66)], NAVY + (255,), 7)
    c.line([(60, 74), (60, 30)], NAVY + (255,), 7)
    c.line([(44, 46), (60, 30), (76, 46)], NAVY + (255,), 7)
    c.save("assets/images/ui/share_button.png")

    c = Canvas(120, 120)
    c.circle(60, 60, 54, WHITE + (235,))
    c.line([(70, 32), (42, 60), (70, 88)], NAVY + (255,), 10)
    c.save("assets/images/ui/back_button.png")

    for name, ring, fill in (("mask_button", SILVER, WHITE), ("mask_button_tap", ORANGE, ORANGE)):
        c = Canvas(140, 140)
        c.circle(70, 70, 66, ring + (255,))
        c.circle(70, 70, 58, fill + (70 if name == "mask_button_tap" else 255,))
        c.save("assets/images/ui/%s.png" % name)


def helmet_texture():
    # The shell is mapped by longitude (u, the front at u = 0.5) and by angle from the crown
    # (v, the crown at the top); the bottom strip is the face-mask bar's grey.
    size = 512
    c = Canvas(size, size)
    c.rect(0, 0, size, size, NAVY + (255,))
    # Crown stripe, front and back.
    for u in (0.5, 0.0, 1.0):
        x = u * size
        c.rect(x - 14, 0, 28, size * 0.86, ORANGE + (255,))
        c.rect(x - 5, 0, 10, size * 0.86, WHITE + (255,))
    # The team mark on both sides (longitude 90 degrees either way).
    for u in (0.25, 0.75):
        cx, cy = u * size, size * 0.48
        c.circle(cx, cy, 62, WHITE + (255,))
        anchor_mark(c, cx, cy, 52, NAVY + (255,))
    # The lower rim.
    c.rect(0, size * 0.80, size, size * 0.06, ORANGE + (255,))
    c.rect(0, size * 0.90, size, size * 0.10, SILVER + (255,))
    c.save("assets/textures/FootballHelmet_albedo.png")


def helmet_icon():
    c = Canvas(128, 128)
    # Side view: the shell, the ear hole and the face-mask bars.
    pts = []
    for i in range(41):
        a = math.pi * (0.95 + 1.15 * i / 40)
        pts.append((62 + math.cos(a) * 48, 70 + math.sin(a) * 46))
    pts += [(84, 96), (40, 100), (22, 82)]
    c.poly(pts, NAVY + (255,))
    c.line([(62, 24), (30, 40)], ORANGE + (255,), 5)
    c.circle(62, 72, 8, SILVER + (255,))
    c.line([(92, 64), (116, 66), (114, 96), (86, 96)], SILVER + (255,), 6)
    c.line([(100, 66), (100, 96)], SILVER + (255,), 5)
    c.line([(90, 80), (115, 81)], SILVER + (255,), 5)
    c.save("assets/images/helmet_icons/helmet_icon.png")


def splash(path, w, h):
    c = Canvas(w, h)
    for y in range(0, h, 8):
        t = y / h
        col = tuple(int(NAVY[i] * (1 - t) + (NAVY[i] * 0.45) * t) for i in range(3))
        c.rect(0, y, w, 8, col + (255,))
    # Waves.
    for k in range(4):
        pts = [(0, h)]
        base = h * (0.78 + 0.05 * k)
        for i in range(0, 61):
            x = w * i / 60
            pts.append((x, base + math.sin(i / 60 * math.pi * 4 + k) * h * 0.012))
        pts.append((w, h))
        shade = ORANGE if k == 0 else tuple(int(v * (0.5 + 0.12 * k)) for v in SILVER)
        c.poly(pts, shade + (255 if k else 230,))
    r = min(w, h) * 0.22
    anchor_mark(c, w / 2, h * 0.34, r, WHITE + (255,))
    c.text(w / 2, h * 0.34 + r * 1.45, TEAM, min(w, h) * 0.15, WHITE + (255,), max_w=w * 0.86)
    c.text(w / 2, h * 0.34 + r * 1.45 + min(w, h) * 0.13, CITY, min(w, h) * 0.055,
           ORANGE + (255,), bold=False)
    c.text(w / 2, h * 0.93, "FACE PAINT", min(w, h) * 0.06, NAVY + (255,))
    c.save(path)


def hashtags():
    with open(out("assets/resources/file/hashtags.txt"), "w", newline="\n") as f:
        f.write("#%s #%sFace #GameDay #%s\n" % (TEAM.title(), TEAM.title(),
                                                CITY.title().replace(" ", "")))


def helmet_model():
    """A football helmet: an ellipsoid shell open at the face and below, with a face-mask bar.

    Units are head widths: the shell is about 1.1 wide, centred on the head; +z is the front
    (the face), +y up. Texture coordinates follow helmet_texture().
    """
    rx, ry, rz = 0.56, 0.52, 0.62
    lines = ["# Football helmet, made by tools/make_bundle_pictures.py", "o FootballHelmet"]
    verts, uvs, norms, faces = [], [], [], []

    def vertex(p, uv, n):
        verts.append(p)
        uvs.append(uv)
        norms.append(n)
        return len(verts)

    lon_steps, lat_steps = 48, 24
    max_polar = math.radians(118)
    grid = {}
    for i in range(lon_steps + 1):
        lon = 2 * math.pi * i / lon_steps  # 0 at the back, pi at the front
        for j in range(lat_steps + 1):
            polar = max_polar * j / lat_steps
            sx, sy, sz = math.sin(polar) * math.sin(lon), math.cos(polar), -math.sin(polar) * math.cos(lon)
            p = (rx * sx, ry * sy + 0.08, rz * sz)
            n = (sx / rx, sy / ry, sz / rz)
            ln = math.sqrt(sum(v * v for v in n))
            grid[i, j] = vertex(p, (i / lon_steps, 1 - 0.86 * j / lat_steps),
                                tuple(v / ln for v in n))

    def open_face(i, j):
        # The face opening: around the front, from the brow down.
        lon = 2 * math.pi * (i + 0.5) / lon_steps
        polar = max_polar * (j + 0.5) / lat_steps
        return abs(lon - math.pi) < math.radians(52) and polar > math.radians(62)

    for i in range(lon_steps):
        for j in range(lat_steps):
            if open_face(i, j):
                continue
            a, b, c2, d = grid[i, j], grid[i + 1, j], grid[i + 1, j + 1], grid[i, j + 1]
            faces.append((a, b, c2))
            faces.append((a, c2, d))

    # Face-mask bars: tubes along arcs in front of the opening, and one down the middle.
    def tube(path, radius, sides=8):
        rings = []
        for k, p in enumerate(path):
            q = path[min(k + 1, len(path) - 1)]
            o = path[max(k - 1, 0)]
            t = [q[m] - o[m] for m in range(3)]
            lt = math.sqrt(sum(v * v for v in t)) or 1
            t = [v / lt for v in t]
            up = (0, 1, 0) if abs(t[1]) < 0.9 else (1, 0, 0)
            n1 = [t[1] * up[2] - t[2] * up[1], t[2] * up[0] - t[0] * up[2], t[0] * up[1] - t[1] * up[0]]
            l1 = math.sqrt(sum(v * v for v in n1))
            n1 = [v / l1 for v in n1]
            n2 = [t[1] * n1[2] - t[2] * n1[1], t[2] * n1[0] - t[0] * n1[2], t[0] * n1[1] - t[1] * n1[0]]
            ring = []
            for s in range(sides):
                a = 2 * math.pi * s / sides
                n = [math.cos(a) * n1[m] + math.sin(a) * n2[m] for m in range(3)]
                ring.append(vertex(tuple(p[m] + radius * n[m] for m in range(3)),
                                   (0.5, 0.05), tuple(n)))
            rings.append(ring)
        for k in range(len(rings) - 1):
            for s in range(sides):
                a, b = rings[k][s], rings[k][(s + 1) % sides]
                c2, d = rings[k + 1][(s + 1) % sides], rings[k + 1][s]
                faces.append((a, b, c2))
                faces.append((a, c2, d))

    for height, reach in ((-0.10, 1.10), (-0.26, 1.16)):
        arc = []
        for k in range(17):
            lon = math.pi + math.radians(-60 + 120 * k / 16)
            arc.append((rx * reach * math.sin(lon), height, -rz * reach * math.cos(lon) * 1.02))
        tube(arc, 0.022)
    tube([(0, -0.02, rz * 1.08), (0, -0.18, rz * 1.17), (0, -0.32, rz * 1.13)], 0.02)

    for v in verts:
        lines.append("v %.5f %.5f %.5f" % v)
    for t in uvs:
        lines.append("vt %.5f %.5f" % t)
    for n in norms:
        lines.append("vn %.5f %.5f %.5f" % n)
    for f in faces:
        lines.append("f " + " ".join("%d/%d/%d" % (k, k, k) for k in f))
    text = "\n".join(lines) + "\n"
    with open(out("assets/models/footballhelmet.obj"), "w", newline="\n") as f:
        f.write(text)
    os.makedirs(MODELS, exist_ok=True)
    with open(os.path.join(MODELS, "FootballHelmet.obj"), "w", newline="\n") as f:
        f.write(text)


def main():
    headline_bars()
    photo_frames()
    buttons()
    helmet_texture()
    helmet_icon()
    splash("assets/images/splash/mobile_splash.png", 720, 1280)
    splash("assets/images/splash/tablet_splash.png", 1536, 2048)
    hashtags()
    helmet_model()


if __name__ == "__main__":
    main()
