#!/usr/bin/env bash
# Makes the small picture seeds of the picture fuzzer under fuzz/corpus/picture/: PNGs of
# every colour type and bit depth, interlaced and not, and JPEGs baseline and progressive,
# grey and colour, with each chroma subsampling and with restart markers. Each picture is
# a few dozen pixels, so the fuzzer starts from every path of the decoders cheaply.
# A rerun gives the same files.
set -euo pipefail
OUT="${1:-$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus/picture}"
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
