#!/usr/bin/env python3
"""Runs the benchmarks of a build and prints one table of their figures.

Called by tools/bench.sh after the Release build; usable on its own with --build-dir. Each
row group ("job") runs one benchmark program or script, on two cores when the machine has
more (the targets are for two), and turns its output into rows: figure, median, spread
(min-max), unit, target, result. Google Benchmark programs run their benchmarks repeatedly
and are read from their JSON output: a row is the median of the repetitions, with their
spread, and a row whose repetitions are more than 2x apart is marked "unstable". Each target
says the situation it holds for. The programs that print one figure a line are read by their
line patterns; scripts that print `ROW: NAME | MEDIAN | MIN-MAX | TARGET | RESULT` lines
(bench/render/live_cpu.sh, bench/facepaint/facepaint_fps.sh, bench/reliability/*.sh,
bench/scale/*.sh) land in the table as they print them. A program that is not in the build
shows "not built"; one that fails, prints nothing readable or reports an error for one of its
repetitions (a frame benchmark that drew nothing) shows "error" and makes the exit code 1. A
figure that misses its target shows "fail" but is not an error: this is a measurement.
"""

import argparse
import datetime
import json
import os
import re
import shlex
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


class Row:
    def __init__(self, figure, value=None, unit="", target=None, note="", spread=None,
                 result=None):
        self.figure = figure
        self.value = value  # a number (the median of repetitions), or a text such as "not built"
        self.unit = unit
        # (operator, number, situation) or None; a script's own row may give a text instead.
        self.target = target
        self.note = note
        self.spread = spread  # (min, max) of the repetitions, or None for a single run
        self.given_result = result

    def target_text(self):
        if not self.target:
            return ""
        if isinstance(self.target, str):
            return self.target
        op, limit, *where = self.target
        return f"{op} {fmt(limit)}" + (f" ({where[0]})" if where and where[0] else "")

    def spread_text(self):
        if not self.spread:
            return "one run" if isinstance(self.value, (int, float)) else ""
        lo, hi = self.spread
        return f"{fmt(lo)}-{fmt(hi)}"

    def unstable(self):
        if not self.spread:
            return False
        lo, hi = self.spread
        return lo > 0 and hi > 2 * lo

    def result(self):
        if self.given_result is not None:
            text = self.given_result
        elif not isinstance(self.value, (int, float)) or not self.target or isinstance(self.target, str):
            text = ""
        else:
            op, limit = self.target[0], self.target[1]
            ok = {"<": self.value < limit, "<=": self.value <= limit, ">=": self.value >= limit,
                  "=": self.value == limit}[op]
            text = "pass" if ok else "fail"
        if self.unstable():
            text = (text + ", " if text else "") + "unstable (>2x apart)"
        return text


def median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def summary(values):
    """(median, (min, max)) of repetitions; no spread for a single one."""
    values = [float(x) for x in values]
    return median(values), ((min(values), max(values)) if len(values) > 1 else None)


def measured(figure, values, unit, target=None):
    """A row of a figure's repetitions: their median and spread."""
    value, spread = summary(values)
    return Row(figure, value, unit, target, spread=spread)


class JobError(Exception):
    pass


def fmt(v):
    if isinstance(v, bool) or not isinstance(v, (int, float)):
        return str(v)
    if isinstance(v, int) or (v == int(v) and abs(v) >= 100):
        return f"{int(v):,}"
    if abs(v) >= 100:
        return f"{v:,.0f}"
    if abs(v) >= 10:
        return f"{v:.1f}"
    return f"{v:.2f}"


class Runner:
    def __init__(self, build, out, cpus, quick):
        self.build = build
        self.out = out
        self.cpus = cpus  # a taskset list, or None
        self.quick = quick
        self.errors = []  # benchmarks that failed a repetition
        self.failed_benchmarks = {}  # their names and messages

    def exe(self, relative):
        p = self.build / relative
        return p if p.is_file() and os.access(p, os.X_OK) else None

    def run(self, name, cmd, timeout, env=None, ok_codes=(0,), pin=True):
        """Runs cmd on the chosen cores (`pin`: a script that pins what it measures itself
        runs unpinned); its output goes to OUT/NAME.log and is returned."""
        full = (["taskset", "-c", self.cpus] if self.cpus and pin else []) + [str(c) for c in cmd]
        e = dict(os.environ)
        e.setdefault("SDL_VIDEODRIVER", "offscreen")
        e.setdefault("SDL_AUDIODRIVER", "dummy")
        if self.cpus:
            # Mesa's software renderer starts a raster thread per core of the machine.
            e.setdefault("LP_NUM_THREADS", str(count_cpus(self.cpus)))
        e.update(env or {})
        log = self.out / f"{name}.log"
        start = time.monotonic()
        with open(log, "w") as f:
            f.write("$ " + " ".join(shlex.quote(c) for c in full) + "\n")
            f.flush()
            try:
                p = subprocess.run(full, cwd=ROOT, env=e, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, timeout=timeout)
            except subprocess.TimeoutExpired as t:
                f.write(t.stdout.decode(errors="replace") if isinstance(t.stdout, bytes)
                        else (t.stdout or ""))
                raise JobError(f"timed out after {timeout} s (see {log.name})")
            f.write(p.stdout)
        progress(f"{name}: {time.monotonic() - start:.0f} s")
        if p.returncode not in ok_codes:
            raise JobError(f"exit code {p.returncode} (see {log.name})")
        return p.stdout

    def gbench(self, name, exe, extra=(), timeout=600, repetitions=3):
        """Runs a Google Benchmark program `repetitions` times over (interleaved); each
        benchmark's repetitions by name, in the order they ran."""
        json_out = self.out / f"{name}.json"
        json_out.unlink(missing_ok=True)
        args = [exe, f"--benchmark_out={json_out}", "--benchmark_out_format=json"] + list(extra)
        if repetitions > 1:
            args += [f"--benchmark_repetitions={repetitions}",
                     "--benchmark_enable_random_interleaving=true"]
        if self.quick:
            args.append("--benchmark_min_time=0.1")
        self.run(name, args, timeout)
        try:
            data = json.loads(json_out.read_text())
        except (OSError, ValueError) as e:
            raise JobError(f"no JSON output: {e}")
        entries, failed = {}, {}
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration":
                continue
            # A repetition that failed (drew nothing, found no data) fails its row: it is
            # neither left out nor counted.
            if b.get("error_occurred"):
                failed.setdefault(b["name"], b.get("error_message", "failed"))
                continue
            entries.setdefault(b["name"], []).append(b)
        for bench, message in failed.items():
            entries.pop(bench, None)
            self.errors.append(f"{name}: {bench}: {message}")
            progress(f"{name}: {bench}: {message}")
        if not entries:
            raise JobError("no benchmark ran" + (f" ({', '.join(failed.values())})" if failed else ""))
        self.failed_benchmarks.update(failed)
        return entries

    def row_lines(self, name, cmd, timeout, env=None, pin=True):
        """Runs a script that prints `ROW: NAME | MEDIAN | MIN-MAX | TARGET | RESULT` lines."""
        out = self.run(name, cmd, timeout, env, pin=pin)
        rows = []
        for line in out.splitlines():
            if not line.startswith("ROW:"):
                continue
            cells = [c.strip() for c in line[4:].split("|")]
            if len(cells) < 2:
                continue
            cells += [""] * (5 - len(cells))
            figure, value, spread, target, result = cells[:5]
            m = re.match(r"^(-?[\d.]+)\s*[-\u2013]\s*(-?[\d.]+)$", spread)
            rows.append(Row(figure, number(value) if number(value) is not None else value, "",
                            target or None, spread=(float(m[1]), float(m[2])) if m else None,
                            result=result))
        if not rows:
            raise JobError(f"no ROW: lines in the output (see {name}.log)")
        return rows


def count_cpus(cpus):
    n = 0
    for part in cpus.split(","):
        lo, _, hi = part.partition("-")
        n += int(hi) - int(lo) + 1 if hi else 1
    return n


def ms(entry, key="real_time"):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ns")]
    return entry[key] * scale


def lines_matching(text, pattern, what):
    m = re.search(pattern, text, re.MULTILINE)
    if not m:
        raise JobError(f"no line with {what} in the output")
    return m


def key_values(line):
    return dict(re.findall(r"(\w+)=([^\s,]+)", line))


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


# --- the row groups, in table order ------------------------------------------------------


def single(r, name, relative, extra=()):
    """The repetitions of the one benchmark of a program; None when the build lacks it."""
    exe = r.exe(relative)
    return next(iter(r.gbench(name, exe, extra).values())) if exe else None


def job_poll(r):
    runs = single(r, "poll", "bench/tracker/tracker_feed_poll_bench")
    if not runs:
        return [Row("poll cost: main thread per poll", "not built")]
    shares = [b["frame_share"] for b in runs]
    return [measured("poll cost: main thread per poll (kiln-feed, last play)",
                     [v * 1000 / 60 for v in shares], "ms"),
            measured("poll cost as a share of a 60 Hz frame", [v * 100 for v in shares], "%")]


def job_core(r):
    exe = r.exe("bench/core/core_bench")
    if not exe:
        return [Row("engine overhead", "not built")]
    e = r.gbench("core", exe)
    names = {
        "BM_RunningTasks": ("scheduler: {n} running tasks", "ns/task a frame"),
        "BM_PerFrameHooks": ("per-frame hooks: {n} components", "ns/hook a frame"),
        "BM_EndlessTweens": ("tweens: {n} running", "ns/tween a frame"),
    }
    rows = []
    for name, runs in sorted(e.items()):
        base, _, arg = name.partition("/")
        figure, unit = names.get(base, (base.removeprefix("BM_") + " {n}", "ns/object a frame"))
        n = f"{int(arg):,}" if arg.isdigit() else arg
        target = (("<=", 40, "10,000 tasks stepped in one frame, 2 cores")
                  if base == "BM_RunningTasks" and arg == "10000" else None)
        values = [b.get("ns_per_object", ms(b) * 1e6) for b in runs]
        rows.append(measured(figure.format(n=n).strip(), values, unit, target))
    if not any(n == "BM_RunningTasks/10000" for n in e):
        rows.append(Row("scheduler: 10,000 running tasks", "not in core_bench", "", ("<=", 40)))
    return rows


RESOLUTION = re.compile(r"(\d{3,4})[x/_](\d{3,4})")


def frame_figures(r, exe):
    """Frame name -> CPU ms a frame of each repetition, in the order they ran. Repeated, the
    scenes in turn, so that a slow spell of a shared machine does not fall on one alone."""
    # Nine repetitions: the trivial frame is bound by memory, and on a shared machine a
    # spell of other work moves three of them (and every ratio with them) from run to run.
    e = r.gbench("frame", exe, timeout=1800, repetitions=3 if r.quick else 9)
    figures = {n: [b["cpu_ms"] if "cpu_ms" in b else ms(b, "cpu_time") for b in runs]
               for n, runs in e.items()}
    # A frame timed right after a trivial frame on the same screen carries its own ratio.
    ratios = {n: [b["ratio"] for b in runs] for n, runs in e.items()
              if all("ratio" in b for b in runs)}
    return figures, ratios


# What each frame benchmark times, for its row.
FRAME_SCENES = [
    ("trivial", "trivial frame (one clearing camera, drawn whole)"),
    ("repainted", "tracker drawn whole (full drive chart, header, banner, cards)"),
    ("trackerfulldrive/", "tracker as drawn, settled drive (the marker's pulse, in part)"),
    ("driveshown", "tracker as drawn, 4 s after NEXT DRIVE"),
    ("facepaint", "face paint as drawn (camera video)"),
]


def job_frame(r):
    """frame_cost_bench: one benchmark per scene and size ("BM_Trivial/1280/720", ...), CPU time
    a frame. The tracker drawn whole has the ratio target against the trivial frame of as
    many pixels; the frames as the runner draws them are shown beside it."""
    exe = r.exe("bench/render/frame_cost_bench")
    if not exe:
        return [Row("frame CPU time (tracker, face paint, trivial)", "not built")]
    figures, paired = frame_figures(r, exe)

    def pixels(name):
        m = RESOLUTION.search(name)
        return int(m[1]) * int(m[2]) if m else None

    def rank(name):
        low = name.lower()
        return next((i for i, (s, _) in enumerate(FRAME_SCENES) if s in low), len(FRAME_SCENES))

    trivial = {pixels(n): v for n, v in figures.items() if "trivial" in n.lower()}
    # A benchmark that failed a repetition shows as an error in its place.
    failed = {n: m for n, m in r.failed_benchmarks.items() if n.startswith("BM_") and n not in figures}
    figures.update({n: f"error: {m}" for n, m in failed.items()})
    rows = []
    for name, values in sorted(figures.items(), key=lambda kv: (rank(kv[0]), pixels(kv[0]) or 0)):
        size = RESOLUTION.search(name)
        i = rank(name)
        what = FRAME_SCENES[i][1] if i < len(FRAME_SCENES) else name.removeprefix("BM_").split("/")[0]
        label = f"{what}, {size[1]}x{size[2]}" if size else what
        if isinstance(values, str):
            rows.append(Row(f"frame CPU: {label}", values, "ms/frame"))
            continue
        rows.append(measured(f"frame CPU: {label}", values, "ms/frame"))
        base = trivial.get(pixels(name))
        if "trivial" in name.lower() or not base:
            continue
        whole = "repainted" in name.lower()
        if name in paired:
            # Frame by frame: each of these frames came right after a trivial frame on the same
            # screen, so the two shared every spell of the machine.
            ratios, label = paired[name], "  ratio to the trivial frame drawn just before each"
        else:
            # Repetition by repetition: the scenes ran in turn, so each pair shares its spell.
            ratios = [v / t for v, t in zip(values, base) if t > 0]
            label = "  ratio to the trivial frame"
        target = ("<=", 3, "drawn whole, against the trivial frame of the same size") if whole else None
        rows.append(measured(label, ratios, "x", target))
    return rows


def job_replay(r):
    runs = single(r, "replay", "bench/presentation/presentation_bench",
                  ["--benchmark_filter=BM_WholeGameReplay"])
    if not runs:
        return [Row("whole-game replay", "not built")]
    return [measured(f"whole-game replay ({int(runs[0]['plays'])} plays, simulation, virtual clock)",
                     [b["plays_per_second"] for b in runs], "plays/s",
                     (">=", 200, "simulation on the virtual clock, nothing drawn"))]


def job_launch(r):
    runs = single(r, "launch", "bench/tracker/tracker_launch_bench")
    if not runs:
        return [Row("launch to first box score", "not built")]
    return [measured("launch to first box score (1280x720 drawn, wall clock)",
                     [ms(b) for b in runs], "ms"),
            Row("  frames on the way / main-thread CPU (median run)",
                f"{median([b['frames'] for b in runs]):.0f} / "
                f"{median([b['main_cpu_ms'] for b in runs]):.0f} ms", "")]


def job_face(r):
    exe = r.exe("bench/face/face_bench")
    if not exe:
        return [Row("face tracking", "not built")]
    out = r.run("face", [exe, 2 if r.quick else 5], 600)
    fps = lines_matching(out, r"tracked frames per second with the mask drawn: ([\d.]+)", "fps")
    det = lines_matching(out, r"^detection: ([\d.]+) ms", "detection")
    trk = lines_matching(out, r"^landmark tracking: ([\d.]+) ms", "tracking")
    return [Row("face tracking: tracked fps with the mask drawn (640x480)", float(fps[1]), "fps",
                (">=", 60, "the tracker alone on the demo clip, 2 cores")),
            Row("  detection / landmark tracking", f"{float(det[1]):.2f} / {float(trk[1]):.2f}",
                "ms/frame")]


def job_recorder(r):
    exe = r.exe("bench/media/recorder_bench")
    if not exe:
        return [Row("recorder", "not built")]
    seconds = 10 if r.quick else 60
    out = r.run("recorder", [exe, seconds], 300 + seconds)
    enc = lines_matching(out, r"encoder, .*: ([\d.]+) frames/s", "the encoder's rate")
    extra = lines_matching(out, r"([-\d.]+) ms extra per recorded frame", "the main thread's cost")
    rt = lines_matching(out, r"real time, .*: (\d+) frames encoded, (\d+) dropped by the encoder "
                        r"queue, (\d+) not read back", "the real-time recording")
    return [Row("recorder: encoder at 720x1280", float(enc[1]), "fps"),
            Row("  main thread extra per recorded frame", float(extra[1]), "ms"),
            Row(f"  frames dropped in {seconds} s real time ({rt[1]} encoded)",
                int(rt[2]) + int(rt[3]), "frames", ("=", 0, "720x1280 in real time, 2 cores"))]


def job_memory(r):
    script = ROOT / "bench/tracker/hostile_feed_memory.sh"
    if not r.exe("host/kiln"):
        return [Row("peak memory, hostile feed", "not built")]
    seconds = 20 if r.quick else 60
    out = r.run("memory", ["bash", script, seconds], 1200, {"KILN_BUILD_DIR": str(r.build)})
    rows = []
    for kind, mb, code in re.findall(r"^(\S+)\s+([\d.]+)\s+(\d+)\s*$", out, re.MULTILINE):
        if code != "0":
            raise JobError(f"the tracker run against {kind} ended with exit code {code}")
        label = "plain pictures" if kind == "none" else kind.replace("huge:", "pictures of ")
        rows.append(Row(f"peak memory, tracker {seconds} s, {label}", float(mb), "MB",
                        ("<", 300, "a hostile feed, whole run")))
    if not rows:
        raise JobError("no figures in the output")
    rows[0].figure = rows[0].figure.replace("peak memory", "peak memory (hostile feed)")
    return rows


def job_reliability(r):
    """Each script of bench/reliability/ prints "ROW: FIGURE | VALUE (LOW-HIGH) | < LIMIT UNIT |
    VERDICT" lines, one per hostile case."""
    rows = []
    if not r.exe("host/kiln"):
        return [Row("reliability", "not built")]
    for script in sorted((ROOT / "bench/reliability").glob("*.sh")):
        out = r.run(f"reliability-{script.stem}", ["bash", script], 1800,
                    {"KILN_BUILD_DIR": str(r.build)})
        for figure, value, target, verdict in re.findall(
                r"^ROW: (.+?) \| (.+?) \| (.+?) \| (.*)$", out, re.M):
            number = re.match(r"([\d.]+)\s*(?:\(([\d.]+)-([\d.]+)\))?", value)
            limit = re.match(r"(<=|>=|<|=)\s*([\d.]+)\s*(\S*)", target)
            unit = limit.group(3) if limit else target.replace("-", "").strip()
            spread = (float(number.group(2)), float(number.group(3))) if number and number.group(2) else None
            rows.append(Row(figure, float(number.group(1)) if number else verdict.strip(), unit,
                            (limit.group(1), float(limit.group(2))) if limit else None,
                            spread=spread))
    if not rows:
        raise JobError("no figures in the output")
    return rows


def job_soak(r):
    """tools/soak.sh --hours H prints "soak: hours=H ... rss_end_mb=... growth_after_15min_mb=...
    peak_mb=..." and exits 1 when the memory grew: a figure that fails, not an error."""
    script = ROOT / "tools/soak.sh"
    if not script.is_file():
        return [Row("soak memory", "not built")]
    hours = os.environ.get("KILN_BENCH_SOAK_HOURS", "0.5" if r.quick else "1")
    out = r.run("soak", ["bash", script, "--hours", hours, "--no-build", "--out", r.out / "soak"],
                1800, {"KILN_BUILD_DIR": str(r.build)}, ok_codes=(0, 1))
    line = lines_matching(out, r"^soak: .*$", "soak: ...")
    kv = key_values(line[0])
    rows = []
    for key, figure, target in (("rss_end_mb", f"soak memory at the end ({hours} h of game)", None),
                                ("growth_after_15min_mb", "  growth after the first 15 min",
                                 ("<", 5, "a live game replayed for hours")),
                                ("peak_mb", "  peak", None)):
        v = number(kv.get(key, ""))
        if v is None:
            raise JobError(f"no {key} in the soak line")
        rows.append(Row(figure, v, "MB", target))
    return rows


IDLE_LINE = re.compile(r"^(\S.*?)\s+(-?[\d.]+|nan)%\s+(-?[\d.]+|nan)%\s+\S+\s+\S+\s*$")


def job_idle(r):
    """bench/render/idle_cpu.sh prints a line per screen: "LABEL  IDLE%  WHOLE%  DRAWN  SKIPPED";
    the screens drawn as they run have the target, those with every frame drawn are the
    comparison."""
    script = ROOT / "bench/render/idle_cpu.sh"
    if not script.is_file():
        return [Row("idle CPU", "not built")]
    args = ["bash", script, "--build", r.build, "--seconds", 5 if r.quick else 10]
    args += ["--cpus", r.cpus or ",".join(map(str, sorted(os.sched_getaffinity(0))))]
    out = r.run("idle", args, 600)
    rows = []
    for line in out.splitlines():
        m = IDLE_LINE.match(line)
        if not m or number(m[2]) is None:
            continue
        comparison = "every frame drawn" in m[1]
        rows.append(Row(f"idle CPU: {m[1]}" if not comparison else f"  {m[1]}", float(m[2]),
                        "% of a core",
                        None if comparison else ("<", 5, "nothing changing on the screen")))
    if not rows:
        raise JobError("no figures in the output")
    return rows


def job_live(r):
    """bench/render/live_cpu.sh: a live game's CPU share at 1x and 10x, 1280x720 and
    1920x1080, over 120 s (kiln-feed replaying the Super Bowl), and the tracker's CPU a frame
    in a live minute; its ROW: lines as printed. It pins the kiln runs itself."""
    script = ROOT / "bench/render/live_cpu.sh"
    if not script.is_file() or not r.exe("host/kiln"):
        return [Row("live game CPU", "not built")]
    # Eight parts of 15 s: a play that arrives costs its part more than the rest, and the
    # median of eight moves less from run to run than that of four.
    args = ["bash", script, "--build", r.build, "--seconds", 30 if r.quick else 120,
            "--windows", 4 if r.quick else 8]
    args += ["--cpus", r.cpus or ",".join(map(str, sorted(os.sched_getaffinity(0))))]
    return r.row_lines("live", args, 1800, pin=False)


def job_facepaint(r):
    """bench/facepaint/facepaint_fps.sh: the face-paint scene's drawn frames per second."""
    script = ROOT / "bench/facepaint/facepaint_fps.sh"
    if not script.is_file():
        return [Row("face paint: drawn fps over 60 s", "not built")]
    return r.row_lines("facepaint", ["bash", script], 1800, {"KILN_BUILD_DIR": str(r.build)})


def job_scale(r):
    """bench/scale/scale.py: 20 and 50 undrawn trackers through nginx against one kiln-feed;
    it prints "ROW: NAME | VALUE | TARGET | VERDICT" lines (origin requests per minute by kind,
    the clients' plays)."""
    script = ROOT / "bench/scale/scale.py"
    if not script.is_file() or not r.exe("host/kiln"):
        return [Row("scale: origin requests per minute", "not built")]
    out = r.run("scale", ["python3", script, "--build", r.build], 3600, pin=False)
    rows = []
    for figure, value, target, verdict in re.findall(
            r"^ROW: (.+?) \| (.+?) \| (.*?) \| (.*)$", out, re.M):
        rows.append(Row(figure.strip(), number(value) if number(value) is not None else value.strip(),
                        "", target.strip() or None, result=verdict.strip()))
    if not rows:
        raise JobError("no ROW: lines in the output (see scale.log)")
    return rows


JOBS = [
    ("poll", job_poll, "poll cost"),
    ("core", job_core, "engine overhead: scheduler, per-frame hooks, tweens"),
    ("frame", job_frame, "frame CPU time: trivial, tracker, face paint, ratios"),
    ("replay", job_replay, "plays per second of a whole-game replay"),
    ("launch", job_launch, "launch to the first box score"),
    ("face", job_face, "face tracking fps, detection and tracking ms"),
    ("recorder", job_recorder, "recorder fps, main-thread cost, drops"),
    ("memory", job_memory, "peak memory against a hostile feed"),
    ("reliability", job_reliability,
     "peak memory of hostile bundles, camera pictures and damaged bundle caches"),
    ("soak", job_soak, "soak memory"),
    ("idle", job_idle, "idle CPU"),
    ("live", job_live, "live game CPU at 1x and 10x, 1280x720 and 1920x1080"),
    ("facepaint", job_facepaint, "face-paint scene drawn fps"),
    ("scale", job_scale, "origin requests per minute for 20 and 50 clients behind nginx"),
]


def progress(text):
    print(f"bench: {text}", file=sys.stderr, flush=True)


def choose_cpus():
    """Two cores when the machine has more: the targets are for two."""
    wanted = os.environ.get("KILN_BENCH_CPUS", "")
    available = sorted(os.sched_getaffinity(0))
    if wanted == "all":
        return None, available
    if wanted:
        return wanted, available
    if len(available) <= 2:
        return None, available
    # Not the first cores, where the system's own work tends to run.
    pick = available[2:4] if len(available) >= 4 else available[:2]
    return ",".join(map(str, pick)), available


def cpu_model():
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


def table(rows):
    head = ["figure", "median", "spread (min-max)", "unit", "target (where it holds)", "result"]
    body = [[r.figure, fmt(r.value), r.spread_text(), r.unit, r.target_text(), r.result()]
            for r in rows]
    widths = [max(len(x[i]) for x in [head] + body) for i in range(len(head))]
    line = lambda cells: "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
    sep = "|" + "|".join("-" * (w + 2) for w in widths) + "|"
    return "\n".join([line(head), sep] + [line(b) for b in body])


def main():
    ap = argparse.ArgumentParser(description="Runs the benchmarks and prints one table.")
    ap.add_argument("--build-dir", default="build-release")
    ap.add_argument("--quick", action="store_true", help="shorter runs (a few minutes in all)")
    ap.add_argument("--only", default="", help="row groups to run, comma-separated (--list)")
    ap.add_argument("--out", default="", help="the folder for the table and the outputs")
    ap.add_argument("--no-build", action="store_true", help="(tools/bench.sh) skip the build")
    ap.add_argument("--list", action="store_true", help="list the row groups")
    a = ap.parse_args()
    if a.list:
        for name, _, what in JOBS:
            print(f"{name:9} {what}")
        return 0
    chosen = [n for n in a.only.split(",") if n] or [n for n, _, _ in JOBS]
    unknown = [n for n in chosen if n not in {j[0] for j in JOBS}]
    if unknown:
        print(f"bench: no row group {', '.join(unknown)} (--list names them)", file=sys.stderr)
        return 2

    build = (ROOT / a.build_dir).resolve()
    now = datetime.datetime.now(datetime.timezone.utc)
    out = Path(a.out) if a.out else ROOT / "out" / f"bench-{now:%Y%m%d-%H%M%S}"
    out.mkdir(parents=True, exist_ok=True)
    cpus, available = choose_cpus()
    load_start = os.getloadavg()[0]
    runner = Runner(build, out, cpus, a.quick)

    rows, failed = [], []
    for name, job, what in JOBS:
        if name not in chosen:
            continue
        progress(f"{name}: {what} ...")
        try:
            rows += job(runner)
        except JobError as e:
            failed.append(name)
            rows.append(Row(f"{what}", "error", "", None))
            progress(f"{name}: {e}")

    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], cwd=ROOT, text=True,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.strip()
    build_type = "?"
    cache = build / "CMakeCache.txt"
    if cache.is_file():
        m = re.search(r"^CMAKE_BUILD_TYPE:\w+=(\w*)", cache.read_text(), re.MULTILINE)
        build_type = m[1] if m else "?"
    pinned = (f"pinned to cores {cpus} with taskset, LP_NUM_THREADS="
              f"{os.environ.get('LP_NUM_THREADS', count_cpus(cpus))} (the targets are for 2 cores)"
              if cpus else "not pinned (all of them)")
    header = (f"Kiln benchmarks, {now:%Y-%m-%d %H:%M} UTC, commit {commit or '?'}, "
              f"{build_type} build in {build.name}/{', quick runs' if a.quick else ''}\n"
              f"Machine: {len(available)} cores ({cpu_model()}), {pinned}\n"
              f"Load average at the start / end: {load_start:.1f} / {os.getloadavg()[0]:.1f} "
              f"(other work on the machine shows here)")
    text = header + "\n\n" + table(rows) + "\n"
    sys.stdout.write(text)
    (out / "table.md").write_text(text)
    progress(f"the table and every benchmark's output are in {out}/")
    for error in runner.errors:
        progress(f"failed: {error}")
    if failed or runner.errors:
        if failed:
            progress(f"failed to run: {', '.join(failed)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
