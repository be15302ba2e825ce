#!/usr/bin/env bash
# Makes the small seeds of the fuzzers under fuzz/corpus/:
# - picture/: PNGs of every colour type and bit depth, interlaced and not, and JPEGs
#   baseline and progressive, grey and colour, with each chroma subsampling and with restart
#   markers. Each picture is a few dozen pixels, so the fuzzer starts from every path of the
#   decoders cheaply.
# - obj_mesh/: small OBJ models with every kind of line the loader reads.
# - manifest/: manifests of none, one and several bundles.
# - bundle/: small bundles, stored and deflated, holding a picture, a model, a text and a
#   manifest.
# - camera_video/: a few frames of video in the containers and codecs a camera file has.
# A rerun gives the same files (the videos when the same ffmpeg makes them).
# Installs libjpeg-turbo-progs when cjpeg is missing.
#
# Usage: bash tools/make_fuzz_seeds.sh [CORPUS_FOLDER]   (default fuzz/corpus; -h, --help: this text)
set -euo pipefail
for a in "$@"; do case "$a" in -h | --help) sed -n '1,/^[^#]\|^$/{/^#!/d;s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac; done
CORPUS="${1:-$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus}"
OUT="$CORPUS/picture"
if ! command -v cjpeg > /dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -y -q -o DPkg::Lock::Timeout=300 install \
    --no-install-recommends libjpeg-turbo-progs
fi
mkdir -p "$OUT"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

python3 - "$OUT" "$TMP" <<'PY'
import struct, sys, zlib
out, tmp = sys.argv[1], sys.argv[2]
W, H = 13, 9  # odd sizes reach the partial blocks and rows

def pixel(x, y):
    return ((x * 19) & 255, (y * 27) & 255, ((x + y) * 11) & 255, (x * y * 5) & 255)

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

def samples(x, y, color_type, depth):
    r, g, b, a = pixel(x, y)
    grey = (r + g + b) // 3
    values = {0: [grey], 2: [r, g, b], 3: [(x + y) % 4], 4: [grey, a], 6: [r, g, b, a]}[color_type]
    if color_type == 3:
        return values
    return [v * 257 if depth == 16 else v >> (8 - depth) for v in values]

def row_bytes(row, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in row)
    if depth == 8:
        return bytes(row)
    bits = "".join(format(v, "0%db" % depth) for v in row)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))

# Adam7 passes: start x, start y, step x, step y.
PASSES = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]

def png(name, color_type, depth, interlace=False, extra=b""):
    raw = b""
    passes = PASSES if interlace else [(0, 0, 1, 1)]
    for sx, sy, dx, dy in passes:
        for y in range(sy, H, dy):
            row = []
            xs = range(sx, W, dx)
            if not xs:
                continue
            for x in xs:
                row += samples(x, y, color_type, depth)
            raw += bytes([0]) + row_bytes(row, depth)
    header = struct.pack(">IIBBBBB", W, H, depth, color_type, 0, 0, 1 if interlace else 0)
    body = chunk(b"IHDR", header)
    if color_type == 3:
        body += chunk(b"PLTE", bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255]))
        body += chunk(b"tRNS", bytes([0, 128, 255]))
    body += extra
    body += chunk(b"IDAT", zlib.compress(raw, 9))
    with open(f"{out}/{name}.png", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + body + chunk(b"IEND", b""))

png("grey1", 0, 1)
png("grey4", 0, 4)
png("grey16", 0, 16)
png("rgb8", 2, 8)
png("rgb16_interlaced", 2, 16, interlace=True)
png("palette2_trns", 3, 2)
png("grey_alpha8", 4, 8)
png("rgba8_interlaced", 6, 8, interlace=True)
png("rgba8_gamma", 6, 8, extra=chunk(b"gAMA", struct.pack(">I", 45455)))

# Inputs for the JPEG encoder.
with open(f"{tmp}/colour.ppm", "wb") as f:
    f.write(b"P6 %d %d 255\n" % (W * 2, H * 2))
    f.write(bytes(v for y in range(H * 2) for x in range(W * 2) for v in pixel(x, y)[:3]))
with open(f"{tmp}/grey.pgm", "wb") as f:
    f.write(b"P5 %d %d 255\n" % (W * 2, H * 2))
    f.write(bytes(pixel(x, y)[0] for y in range(H * 2) for x in range(W * 2)))
PY

jpeg() {  # jpeg NAME INPUT OPTIONS...
  local name="$1" input="$2"
  shift 2
  cjpeg -quality 60 "$@" -outfile "$OUT/$name.jpg" "$TMP/$input"
}
jpeg baseline_420 colour.ppm -sample 2x2
jpeg baseline_444 colour.ppm -sample 1x1
jpeg baseline_422 colour.ppm -sample 2x1
jpeg baseline_grey grey.pgm
jpeg progressive_420 colour.ppm -progressive -sample 2x2
jpeg progressive_grey grey.pgm -progressive
jpeg restart_markers colour.ppm -restart 1B
jpeg optimized_huffman colour.ppm -optimize

# Models, manifests and bundles; the bundles take a picture of the ones above.
mkdir -p "$CORPUS/obj_mesh" "$CORPUS/manifest" "$CORPUS/bundle"
python3 - "$CORPUS" <<'PY'
import json, sys, zipfile, io
corpus = sys.argv[1]

objs = {
    "quad": "# a quad\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
            "vn 0 0 1\nf 1/1/1 2/2/1 3/3/1 4/4/1\n",
    "negative_indices": "o tri\ng one\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\ns off\n",
    "positions_and_normals": "mtllib x.mtl\nusemtl m\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 1\n"
                             "vn 0 0 1\nvn 1 0 0\nf 1//1 2//1 3//2\nf 2//2 4//1 3//1\n",
    "positions_and_uvs": "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nf 1/1 2/2 3/3\r\n",
}
for name, text in objs.items():
    with open(f"{corpus}/obj_mesh/{name}.obj", "w", newline="") as f:
        f.write(text)

hash_a = "d72ccaae8e0cca219e49c2e7af18d99076b324fbd8d4c0be6ba8f207215e9689"
hash_b = "00" * 32
manifests = {
    "none": {"bundles": {}},
    "one": {"bundles": {"facepaintbundle": {"hash": hash_a, "size": 575646}}},
    "several": {"bundles": {"facepaintbundle": {"hash": hash_a}, "other": {"hash": hash_b, "size": 1}}},
}
for name, value in manifests.items():
    with open(f"{corpus}/manifest/{name}.json", "w") as f:
        f.write(json.dumps(value, indent=2) + "\n")

def bundle(name, entries, method):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for entry, data in entries:
            info = zipfile.ZipInfo(entry, date_time=(2018, 2, 4, 18, 30, 0))
            info.compress_type = method
            z.writestr(info, data)
    with open(f"{corpus}/bundle/{name}.zip", "wb") as f:
        f.write(buf.getvalue())

png = open(f"{corpus}/picture/rgba8_interlaced.png", "rb").read()
jpg = open(f"{corpus}/picture/baseline_420.jpg", "rb").read()
entries = [
    ("assets/images/splash/mobile_splash.png", png),
    ("assets/images/ui/mask_icons/mask1.jpg", jpg),
    ("assets/models/helmet.obj", objs["quad"]),
    ("assets/resources/file/hashtags.txt", "#One #Two"),
]
bundle("stored", entries, zipfile.ZIP_STORED)
bundle("deflated", entries, zipfile.ZIP_DEFLATED)
bundle("manifest_bundle", [("manifest.json", json.dumps(manifests["one"]))], zipfile.ZIP_DEFLATED)
PY

# Camera videos: a few frames of 32x24, small enough for the fuzzer's length limit.
if command -v ffmpeg > /dev/null; then
  mkdir -p "$CORPUS/camera_video"
  video() {  # video NAME CODEC OPTIONS...
    local name="$1"
    shift
    ffmpeg -loglevel error -y -f lavfi -i testsrc=size=32x24:rate=5 -frames:v 3 \
      -fflags +bitexact -flags:v +bitexact "$@" "$CORPUS/camera_video/$name"
  }
  video mjpeg.avi -c:v mjpeg -q:v 8
  video raw.avi -c:v rawvideo -pix_fmt bgr24
  video mpeg4.avi -c:v mpeg4 -q:v 10
else
  echo "make_fuzz_seeds: no ffmpeg; the camera video seeds are left as they are" >&2
fi
