#!/usr/bin/env python3
"""Runs a command and prints the CPU it used as % of one core, as JSON on one line.

  cpu_share.py --settle S --windows N --log FILE -- COMMAND...

The process's user + system time is sampled from /proc every 0.1 s. "whole" is the share over
the whole run; after the first S seconds (start-up) the rest of the run is cut into N windows
of equal length, each with its own share ("windows"), and "settled" is the share over all of
them. The command's stderr goes to FILE; the frame counts of `kiln run`'s last log line are
read from it ("drawn", "skipped", "in_part", null when it has none).
"""

import argparse
import json
import os
import re
import subprocess
import sys
import time


def cpu_seconds(pid, tick):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick  # utime + stime


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--settle", type=float, default=4)
    ap.add_argument("--windows", type=int, default=1)
    ap.add_argument("--log", required=True)
    ap.add_argument("command", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    cmd = a.command[1:] if a.command[:1] == ["--"] else a.command
    tick = os.sysconf("SC_CLK_TCK")
    samples = []  # (wall seconds since the start, CPU seconds)
    with open(a.log, "w") as log:
        start = time.monotonic()
        child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=log)
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid:
                break
            try:
                samples.append((time.monotonic() - start, cpu_seconds(child.pid, tick)))
            except (FileNotFoundError, ProcessLookupError, IndexError, ValueError):
                pass
            time.sleep(0.1)
        wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    settled = [s for s in samples if s[0] >= a.settle]
    windows = []
    if len(settled) >= 2 and a.windows > 0:
        t0, t1 = settled[0][0], settled[-1][0]
        span = (t1 - t0) / a.windows
        for i in range(a.windows):
            lo, hi = t0 + i * span, t0 + (i + 1) * span
            part = [s for s in settled if lo - 1e-9 <= s[0] <= hi + 1e-9]
            if len(part) >= 2 and part[-1][0] > part[0][0]:
                windows.append((part[-1][1] - part[0][1]) / (part[-1][0] - part[0][0]) * 100)
    share = None
    if len(settled) >= 2 and settled[-1][0] > settled[0][0]:
        share = (settled[-1][1] - settled[0][1]) / (settled[-1][0] - settled[0][0]) * 100
    text = open(a.log, errors="replace").read()
    m = re.search(r"\((\d+) drawn, (\d+) unchanged and not drawn again, (\d+) of the drawn", text)
    print(json.dumps({
        "exit_code": code,
        "whole": (usage.ru_utime + usage.ru_stime) / wall * 100 if wall > 0 else None,
        "settled": share,
        "windows": windows,
        "drawn": int(m[1]) if m else None,
        "skipped": int(m[2]) if m else None,
        "in_part": int(m[3]) if m else None,
    }))
    return 0


if __name__ == "__main__":
    sys.exit(main())
