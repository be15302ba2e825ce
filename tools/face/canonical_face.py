#!/usr/bin/python3
"""Extracts the canonical face mesh from the geometry metadata of the landmark package.

The metadata is a protocol buffer; the mesh is the one embedded message that holds a
packed float vertex buffer (x, y, z, u, v per vertex) and a packed index buffer (three
per triangle). It is written as JSON: {"positions": [...], "uvs": [...],
"triangles": [...]}, positions in centimetres (x right as the camera sees the face, y up,
z toward the camera), uvs with v from the top of the texture.

usage: canonical_face.py METADATA.binarypb OUT.json
"""
import json
import struct
import sys

VERTICES = 468
TRIANGLES = 898


def varint(buf, i):
    shift = value = 0
    while True:
        b = buf[i]
        i += 1
        value |= (b & 0x7F) << shift
        if not b & 0x80:
            return value, i
        shift += 7


def fields(buf):
    """(field number, wire type, payload) of every field of one message."""
    i = 0
    while i < len(buf):
        key, i = varint(buf, i)
        number, wire = key >> 3, key & 7
        if wire == 0:
            value, i = varint(buf, i)
        elif wire == 1:
            value, i = buf[i:i + 8], i + 8
        elif wire == 2:
            n, i = varint(buf, i)
            value, i = buf[i:i + n], i + n
        elif wire == 5:
            value, i = buf[i:i + 4], i + 4
        else:
            raise ValueError("wire type %d is not handled" % wire)
        yield number, wire, value


def packed_varints(buf):
    out, i = [], 0
    while i < len(buf):
        v, i = varint(buf, i)
        out.append(v)
    return out


def find_mesh(buf, depth=0):
    """The vertex and index buffers of the first message, this one or one inside it, that
    holds a mesh of the expected size. Repeated fields may be packed or not."""
    try:
        items = list(fields(buf))
    except (ValueError, IndexError):
        return None
    floats, ints = {}, {}
    for number, wire, value in items:
        if wire == 5:
            floats.setdefault(number, []).append(struct.unpack("<f", value)[0])
        elif wire == 0:
            ints.setdefault(number, []).append(value)
        elif wire == 2 and len(value) == VERTICES * 5 * 4:
            floats.setdefault(number, []).extend(struct.unpack("<%df" % (VERTICES * 5), value))
    vertex = next((v for v in floats.values() if len(v) == VERTICES * 5), None)
    index = next((v for v in ints.values() if len(v) == TRIANGLES * 3), None)
    if index is None:
        for number, wire, value in items:
            if wire == 2 and vertex is not None:
                try:
                    v = packed_varints(value)
                except IndexError:
                    continue
                if len(v) == TRIANGLES * 3:
                    index = v
    if vertex is not None and index is not None:
        return vertex, index
    if depth < 3:
        for number, wire, value in items:
            if wire == 2 and len(value) > 16:
                found = find_mesh(value, depth + 1)
                if found:
                    return found
    return None


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        found = find_mesh(f.read())
    if not found:
        sys.stderr.write("no mesh of %d vertices and %d triangles in %s\n"
                         % (VERTICES, TRIANGLES, argv[1]))
        return 1
    floats, indices = found
    if max(indices) >= VERTICES:
        sys.stderr.write("an index names a vertex that is not there\n")
        return 1
    positions, uvs = [], []
    for k in range(VERTICES):
        x, y, z, u, v = floats[k * 5:k * 5 + 5]
        positions += [round(x, 5), round(y, 5), round(z, 5)]
        uvs += [round(u, 6), round(v, 6)]
    with open(argv[2], "w") as f:
        json.dump({"positions": positions, "uvs": uvs, "triangles": indices}, f)
    print("canonical face: %d vertices, %d triangles -> %s" % (VERTICES, len(indices) // 3,
                                                              argv[2]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
