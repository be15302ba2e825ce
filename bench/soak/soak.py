#!/usr/bin/env python3
"""The soak's arithmetic: how to stretch a recorded game over the hours asked for (plan), and
what the samples of the run say (report).

  soak.py plan ROWS ELAPSED HOURS KICKOFF
      for a game of ROWS rows whose last comes ELAPSED game-clock seconds after the kick-off,
      prints "speed play_seconds pregame final" for kiln-feed --clock-file: the rows are
      spaced so that the kick-off comes KICKOFF virtual seconds into the run and the last
      row HOURS later (final: that virtual time)
  soak.py report SAMPLES DUMP PLAYS HOURS
      prints the memory curve (a row and a bar per 15 virtual minutes), the summary line,
      and exits 1 when memory grew 5 MB or more after the first quarter hour, a count kept
      growing, or the post-game screen was not reached
"""
import csv
import json
import sys

QUARTER = 900.0
GROWTH_LIMIT_MB = 5.0
COUNTS = ["objects", "lines_shown", "lines_hidden", "markers", "cards", "pictures", "textures",
          "tasks", "timers", "tweens"]


def plan(rows, elapsed, hours, kickoff):
    if rows < 2:
        sys.exit("a game of fewer than two rows cannot be stretched")
    span = hours * 3600.0
    # kiln-feed spaces row i at its game time plus play_seconds per row before it, on replay
    # time = the module's clock times speed. A span that leaves at least kiln-feed's usual
    # 20 s between rows is filled at the module's own pace; a shorter one keeps the 20 s and
    # replays faster than the module's clock.
    play_seconds = 20.0
    if span >= elapsed + play_seconds * (rows - 1):
        speed, play_seconds = 1.0, (span - elapsed) / (rows - 1)
    else:
        speed = (elapsed + play_seconds * (rows - 1)) / span
    print(f"{speed:.6f} {play_seconds:.6f} {kickoff * speed:.6f} {kickoff + span:.1f}")


def read_samples(path):
    with open(path, newline="") as f:
        return [{k: float(v) for k, v in row.items()} for row in csv.DictReader(f)]


def post_game_shown(dump_path):
    """True when the scene tree at the end has the post-game screen shown."""
    try:
        with open(dump_path) as f:
            tree = json.load(f)
    except (OSError, ValueError):
        return False
    found = False

    def walk(node):
        nonlocal found
        if isinstance(node, dict):
            components = node.get("components")
            if isinstance(components, dict) and "PostGameState" in components and node.get("shown"):
                found = True
            for v in node.values():
                walk(v)
        elif isinstance(node, list):
            for v in node:
                walk(v)

    walk(tree)
    return found


def growing(samples, name):
    """A count that keeps growing: its low point over the last third of the samples (after
    the first quarter hour) lies above its low point over the middle third. Counts that
    follow the game come back down between drives, and what fills up to a bound (caches,
    pictures loaded once) settles early; a leak keeps raising the floor to the end."""
    values = [s[name] for s in samples]
    third = len(values) // 3
    if third < 2:
        return False, 0, 0
    middle, last = min(values[third:-third]), min(values[-third:])
    # What a drive shows swings the count; the floor may move by half that swing.
    slack = max(3.0, 0.5 * (max(values[third:-third]) - middle))
    return last > middle + slack, middle, last


def report(samples_path, dump_path, plays_path, hours):
    samples = read_samples(samples_path)
    if not samples:
        print("soak: no samples were written", file=sys.stderr)
        return 1
    mb = lambda s: s["rss_kb"] / 1024.0
    peak = max(mb(s) for s in samples)
    print(f"{'virtual':>8} {'rss MB':>7} {'objects':>7} {'lines':>7} {'markers':>7} {'cards':>5} "
          f"{'pictures':>8} {'textures':>8} {'tasks':>5} {'timers':>6} {'tweens':>6}  memory")
    next_row = QUARTER
    width = 40
    low = min(mb(s) for s in samples)
    chosen = []
    for s in samples:
        if s["seconds"] + 1e-6 >= next_row or s is samples[-1]:
            chosen.append(s)
            while next_row <= s["seconds"] + 1e-6:
                next_row += QUARTER
    for s in chosen:
        bar = int(round((mb(s) - low) / max(peak - low, 1.0) * width))
        lines = f"{int(s['lines_shown'])}+{int(s['lines_hidden'])}"
        print(f"{s['seconds'] / 60:7.0f}m {mb(s):7.1f} {int(s['objects']):7d} {lines:>7} "
              f"{int(s['markers']):7d} {int(s['cards']):5d} {int(s['pictures']):8d} "
              f"{int(s['textures']):8d} {int(s['tasks']):5d} {int(s['timers']):6d} "
              f"{int(s['tweens']):6d}  |{'#' * bar}")
    after = [s for s in samples if s["seconds"] >= QUARTER - 1e-6]
    base = after[0] if after else samples[-1]
    end = samples[-1]
    growth = mb(end) - mb(base)
    plays = 0
    try:
        with open(plays_path) as f:
            plays = sum(1 for line in f if line.strip())
    except OSError:
        pass
    failures = []
    if growth >= GROWTH_LIMIT_MB:
        failures.append(f"memory grew {growth:.1f} MB after the first quarter hour")
    for name in COUNTS:
        grew, first, last = growing(after, name)
        if grew:
            failures.append(f"{name} keep growing (low point {first:.0f} in the middle third, "
                            f"{last:.0f} in the last)")
    if not post_game_shown(dump_path):
        failures.append("the post-game screen was not reached")
    print(f"soak: hours={hours:g} plays={plays} rss_first_15min_mb={mb(base):.1f} "
          f"rss_end_mb={mb(end):.1f} growth_after_15min_mb={growth:.1f} peak_mb={peak:.1f}")
    for failure in failures:
        print(f"soak: FAILED: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "plan":
        plan(int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]))
    elif len(sys.argv) == 6 and sys.argv[1] == "report":
        sys.exit(report(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5])))
    else:
        sys.exit(__doc__)
