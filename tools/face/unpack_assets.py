#!/usr/bin/python3
"""Cuts named files out of a packed assets file, at the offsets its loader script lists.

usage: unpack_assets.py LOADER.js PACKED.data OUT_DIR NAME...
Each NAME is matched against the end of a listed file name.
"""
import json
import os
import re
import sys


def read_listing(loader, packed):
    """The files the loader script lists ({"filename", "start", "end"}) and the packed bytes."""
    with open(loader, encoding="utf-8", errors="replace") as f:
        text = f.read()
    entries = [json.loads(m) for m in
               re.findall(r'\{"filename":\s*"[^"]+",\s*"start":\s*\d+,\s*"end":\s*\d+\}', text)]
    with open(packed, "rb") as f:
        data = f.read()
    return entries, data


def main(argv):
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    loader, packed, out_dir, names = argv[1], argv[2], argv[3], argv[4:]
    entries, data = read_listing(loader, packed)
    os.makedirs(out_dir, exist_ok=True)
    for name in names:
        match = [e for e in entries if e["filename"].endswith("/" + name)]
        if len(match) != 1:
            sys.stderr.write("%s: %d entries named %s\n" % (loader, len(match), name))
            return 1
        e = match[0]
        if not 0 <= e["start"] < e["end"] <= len(data):
            sys.stderr.write("%s: %s lies outside %s\n" % (loader, name, packed))
            return 1
        # The name is ours, never the listed path, so nothing is written outside out_dir.
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data[e["start"]:e["end"]])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
