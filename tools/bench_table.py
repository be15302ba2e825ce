#!/usr/bin/env python3
"""Runs the benchmarks of a build and prints one table of their figures.

Called by tools/bench.sh after the Release build; usable on its own with --build-dir. Each
row group ("job") runs one benchmark program or script, on two cores when the machine has
more (the targets are for two), and turns its output into rows: figure, value, unit, target,
result. Google Benchmark programs are read from their JSON output; the programs that print
one figure a line are read by their line patterns. A program that is not in the build shows
"not built"; one that fails or prints nothing readable shows "error" and makes the exit code
1. A figure that misses its target shows "fail" but is not an error: this is a measurement.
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
    def __init__(self, figure, value=None, unit="", target=None, note=""):
        self.figure = figure
        self.value = value  # a number, or a text such as "not built"
        self.unit = unit
        self.target = target  # (operator, number) or None
        self.note = note

    def target_text(self):
        if not self.target:
            return ""
        op, limit = self.target
        return f"{op} {fmt(limit)}"

    def result(self):
        if not isinstance(self.value, (int, float)) or not self.target:
            return ""
        op, limit = self.target
        ok = {"<": self.value < limit, "<=": self.value <= limit, ">=": self.value >= limit,
              "=": self.value == limit}[op]
        return "pass" if ok else "fail"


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

    def exe(self, relative):
        p = self.build / relative
        return p if p.is_file() and os.access(p, os.X_OK) else None

    def run(self, name, cmd, timeout, env=None, ok_codes=(0,)):
        """Runs cmd on the chosen cores; its output goes to OUT/NAME.log and is returned."""
        full = (["taskset", "-c", self.cpus] if self.cpus else []) + [str(c) for c in cmd]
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

    def gbench(self, name, exe, extra=(), timeout=600):
        """Runs a Google Benchmark program; its non-aggregate entries by name."""
        json_out = self.out / f"{name}.json"
        json_out.unlink(missing_ok=True)
        args = [exe, f"--benchmark_out={json_out}", "--benchmark_out_format=json"] + list(extra)
        if self.quick:
            args.append("--benchmark_min_time=0.1")
        self.run(name, args, timeout)
        try:
            data = json.loads(json_out.read_text())
        except (OSError, ValueError) as e:
            raise JobError(f"no JSON output: {e}")
        entries = {}
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration":
                continue
            if b.get("error_occurred"):
                raise JobError(f"{b['name']}: {b.get('error_message', 'failed')}")
            # Of repeated runs the fastest: other load on the machine only ever adds time.
            same = entries.get(b["name"])
            if same is None or b.get("cpu_time", 0) < same.get("cpu_time", 0):
                entries[b["name"]] = b
        if not entries:
            raise JobError("no benchmark ran")
        return entries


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
    """The one entry of a Google Benchmark program; None when the build has no such program."""
    exe = r.exe(relative)
    return next(iter(r.gbench(name, exe, extra).values())) if exe else None


def job_poll(r):
    b = single(r, "poll", "bench/tracker/tracker_feed_poll_bench")
    if not b:
        return [Row("poll cost: main thread per poll", "not built")]
    return [Row("poll cost: main thread per poll (kiln-feed, last play)",
                b["frame_share"] * 1000 / 60, "ms"),
            Row("poll cost as a share of a 60 Hz frame", b["frame_share"] * 100, "%")]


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
    for name, b in e.items():
        base, _, arg = name.partition("/")
        figure, unit = names.get(base, (base.removeprefix("BM_") + " {n}", "ns/object a frame"))
        n = f"{int(arg):,}" if arg.isdigit() else arg
        target = ("<=", 40) if base == "BM_RunningTasks" and arg == "10000" else None
        value = b.get("ns_per_object", ms(b) * 1e6)
        rows.append(Row(figure.format(n=n).strip(), value, unit, target))
    if not any(n == "BM_RunningTasks/10000" for n in e):
        rows.append(Row("scheduler: 10,000 running tasks", "not in core_bench", "", ("<=", 40)))
    return rows


RESOLUTION = re.compile(r"(\d{3,4})[x/_](\d{3,4})")


def frame_figures(r, exe):
    """Frame name -> (CPU ms a frame, ratio to the trivial frame or None)."""
    try:
        # Repeated, the scenes in turn, so that a slow spell of a shared machine does not
        # fall on one of them alone.
        e = r.gbench("frame", exe, ["--benchmark_repetitions=3",
                                    "--benchmark_enable_random_interleaving=true"], timeout=1800)
        return {n: (b["cpu_ms"] if "cpu_ms" in b else ms(b, "cpu_time"),
                    next((v for k, v in b.items() if re.search(r"(^|_)ratio", k.lower())
                          and isinstance(v, (int, float))), None))
                for n, b in e.items()}
    except JobError as error:
        if "no JSON output" not in str(error):
            raise
    # A program that prints a frame a line: "LABEL: 12.3 ms ... 4.5x".
    figures = {}
    for line in (r.out / "frame.log").read_text().splitlines()[1:]:
        m = re.match(r"^\s*([^:]+?):?\s+([\d.]+)\s*ms\b(.*)$", line)
        if m:
            ratio = re.search(r"([\d.]+)\s*(?:x|\u00d7)\b", m[3])
            figures[m[1]] = (float(m[2]), float(ratio[1]) if ratio else None)
    if not figures:
        raise JobError("no frame figures in the output")
    return figures


def job_frame(r):
    """frame_cost_bench: one entry per scene and size ("...Trivial...1280x720", "...Tracker...",
    "...FacePaint...720x1280"), CPU time a frame (or a "cpu_ms" counter), a "ratio" counter
    optional; the tracker's ratio to the trivial frame of as many pixels has the target (its
    frames as drawn; "Repainted" ones, drawn whole, are for comparison)."""
    exe = r.exe("bench/render/frame_cost_bench")
    if not exe:
        return [Row("frame CPU time (tracker, face paint, trivial)", "not built")]
    figures = frame_figures(r, exe)

    def pixels(name):
        m = RESOLUTION.search(name)
        return int(m[1]) * int(m[2]) if m else None

    # The trivial frame of the same number of pixels, else any trivial frame.
    trivial = {pixels(n): v[0] for n, v in figures.items() if "trivial" in n.lower()}
    rows = []
    # Scene by scene, each by size, whatever order the runs came in.
    scenes = ["trivial", "trackerfulldrive/", "repainted", "driveshown", "facepaint"]

    def order(item):
        name = item[0].lower()
        rank = next((i for i, s in enumerate(scenes) if s in name), len(scenes))
        return rank, pixels(name) or 0

    for name, (cpu, ratio) in sorted(figures.items(), key=order):
        # "BM_TrackerFullDrive/1280/720/iterations:240/..." -> "TrackerFullDrive 1280x720"
        size = RESOLUTION.search(name)
        scene = name.removeprefix("BM_").split("/")[0].replace("_", " ")
        label = f"{scene} {size[1]}x{size[2]}" if size else scene
        rows.append(Row(f"frame CPU: {label}", cpu, "ms/frame"))
        if "trivial" in name.lower():
            continue
        base = trivial.get(pixels(name), next(iter(trivial.values()), None))
        if ratio is None and base:
            ratio = cpu / base
        if ratio is not None:
            # The target is for frames as they are drawn; a frame repainted whole is shown
            # for comparison.
            tracker = "tracker" in name.lower() and "repainted" not in name.lower()
            rows.append(Row("  ratio to the trivial frame", ratio, "x", ("<=", 3) if tracker else None))
    return rows


def job_replay(r):
    b = single(r, "replay", "bench/presentation/presentation_bench",
               ["--benchmark_filter=BM_WholeGameReplay"])
    if not b:
        return [Row("whole-game replay", "not built")]
    return [Row(f"whole-game replay ({int(b['plays'])} plays, simulation, virtual clock)",
                b["plays_per_second"], "plays/s", (">=", 200))]


def job_launch(r):
    b = single(r, "launch", "bench/tracker/tracker_launch_bench")
    if not b:
        return [Row("launch to first box score", "not built")]
    return [Row("launch to first box score (1280x720 drawn, wall clock)", ms(b), "ms"),
            Row("  frames on the way / main-thread CPU",
                f"{b['frames']:.0f} / {b['main_cpu_ms']:.0f} ms", "")]


def job_face(r):
    exe = r.exe("bench/face/face_bench")
    if not exe:
        return [Row("face tracking", "not built")]
    out = r.run("face", [exe, 2 if r.quick else 5], 600)
    fps = lines_matching(out, r"tracked frames per second with the mask drawn: ([\d.]+)", "fps")
    det = lines_matching(out, r"^detection: ([\d.]+) ms", "detection")
    trk = lines_matching(out, r"^landmark tracking: ([\d.]+) ms", "tracking")
    return [Row("face tracking: tracked fps with the mask drawn (640x480)", float(fps[1]), "fps",
                (">=", 60)),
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
                int(rt[2]) + int(rt[3]), "frames", ("=", 0))]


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
                        ("<", 300)))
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
            number = re.match(r"([\d.]+)\s*(\(.*\))?", value)
            limit = re.match(r"(<=|>=|<|=)\s*([\d.]+)\s*(\S*)", target)
            unit = limit.group(3) if limit else target.replace("-", "").strip()
            rows.append(Row(f"{figure} {number.group(2) or ''}".strip() if number else figure,
                            float(number.group(1)) if number else verdict.strip(), unit,
                            (limit.group(1), float(limit.group(2))) if limit else None))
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
                                 ("<", 5)),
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
                        "% of a core", None if comparison else ("<", 5)))
    if not rows:
        raise JobError("no figures in the output")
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
    ("reliability", job_reliability, "peak memory of hostile bundles and camera pictures"),
    ("soak", job_soak, "soak memory"),
    ("idle", job_idle, "idle CPU"),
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
    head = ["figure", "value", "unit", "target", "result"]
    body = [[r.figure, fmt(r.value), r.unit, r.target_text(), r.result()] for r in rows]
    widths = [max(len(x[i]) for x in [head] + body) for i in range(5)]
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
              f"Machine: {len(available)} cores ({cpu_model()}), {pinned}")
    text = header + "\n\n" + table(rows) + "\n"
    sys.stdout.write(text)
    (out / "table.md").write_text(text)
    progress(f"the table and every benchmark's output are in {out}/")
    if failed:
        progress(f"failed to run: {', '.join(failed)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
