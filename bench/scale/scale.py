#!/usr/bin/env python3
"""A stadium's worth of fans behind an HTTP cache.

For each client count (--clients, default 20 and 50): one kiln-feed replays the recorded
Super Bowl on the wall clock (--speed), nginx runs in front of it as a micro-cache on
loopback (the configuration bench/scale/nginx.conf, filled in here), kiln-feed writes the
cache's address into its documents (--public-url), and N undrawn trackers
(`kiln run --headless --no-render --realtime`) follow the game through the cache for
--seconds. Printed: what reached the origin, per minute and by kind (game documents,
pictures, other store files), what the clients asked of the cache, and what the clients saw
(plays handed over to the field, plays missed between a client's first and last one), then
rows "ROW: name | value | target | pass/fail". The origin's load must not grow with the
fans: its requests per minute at the largest count are within 20 % of those at the
smallest, pictures included.

  python3 bench/scale/scale.py [--clients 20,50] [--seconds 75] [--speed 5] [--direct 20]
                               [--build DIR] [--keep]
"""
import argparse
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
GAME = "2018020400"
KINDS = ("game documents", "pictures", "store files")


def kind_of(path):
    if path.startswith("/V2/Game/"):
        return "game documents"
    if path.endswith(".png"):
        return "pictures"
    return "store files"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port, process, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if process.poll() is not None:
            return False
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def stop(process, sig=signal.SIGTERM):
    if process.poll() is None:
        process.send_signal(sig)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def get(url):
    with urllib.request.urlopen(url, timeout=10) as answer:
        return answer.read()


def feed_order(origin):
    """Every play the feed has handed out so far, oldest first, by its description."""
    drives = ET.fromstring(get(f"{origin}V2/Game/Drives/{GAME}"))
    ids = [d.get("Id") for d in drives.iter("Drive") if d.get("Id")]
    order = []
    for drive in reversed(ids):
        plays = ET.fromstring(get(f"{origin}V2/Game/Plays/{drive}"))
        for play in reversed(plays.findall("Play")):
            order.append((play.findtext("Description") or "").strip())
    return order


def start_edge(args, work, edge_port, origin_port, feed):
    """nginx from nginx.conf, in front of the origin; stops the feed and exits if it fails."""
    with open(os.path.join(HERE, "nginx.conf")) as f:
        conf = f.read()
    conf = (conf.replace("@WORK@", work).replace("@EDGE_PORT@", str(edge_port))
            .replace("@ORIGIN_PORT@", str(origin_port)))
    conf_path = os.path.join(work, "nginx.conf")
    with open(conf_path, "w") as f:
        f.write(conf)
    nginx = subprocess.Popen(
        [args.nginx, "-e", os.path.join(work, "edge-error.log"), "-p", work, "-c", conf_path,
         "-g", "daemon off;"], stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    if not wait_for_port(edge_port, nginx):
        stop(feed)
        stop(nginx)
        with open(os.path.join(work, "edge-error.log")) as f:
            sys.exit("scale.py: nginx did not start:\n" + f.read())
    return nginx


def one_run(args, clients, pbp, out, direct=False):
    work = tempfile.mkdtemp(prefix=f"kiln_scale_{clients}_")
    os.chmod(work, 0o755)
    for d in ("edge-cache", "edge-tmp"):
        os.makedirs(os.path.join(work, d))
        os.chmod(os.path.join(work, d), 0o777)
    edge_port = free_port()
    edge = f"http://127.0.0.1:{edge_port}/"
    feed_bin = os.path.join(args.build, "services", "kiln-feed", "kiln-feed")
    kiln_bin = os.path.join(args.build, "host", "kiln")
    origin_log = os.path.join(work, "origin-access.log")
    feed = subprocess.Popen(
        [feed_bin, "--pbp", pbp, "--game", GAME, "--port", "0", "--speed", str(args.speed),
         "--pregame", str(args.pregame), "--quiet", "--access-log", origin_log]
        + ([] if direct else ["--public-url", edge]),
        stdout=subprocess.PIPE, stderr=open(os.path.join(work, "feed.log"), "w"), text=True)
    first = feed.stdout.readline()
    m = re.match(r"listening on http://127\.0\.0\.1:(\d+)/", first)
    if not m:
        stop(feed)
        sys.exit(f"scale.py: kiln-feed did not start: {first!r}")
    origin_port = int(m.group(1))
    origin = f"http://127.0.0.1:{origin_port}/"

    if direct:
        # For comparison: the same fans straight at the origin.
        edge, nginx = origin, None
    else:
        nginx = start_edge(args, work, edge_port, origin_port, feed)

    started = time.time()
    fans = []
    for i in range(clients):
        home = os.path.join(work, f"client{i}")
        os.makedirs(home)
        env = dict(os.environ, XDG_DATA_HOME=home, SDL_AUDIODRIVER="dummy")
        fans.append(subprocess.Popen(
            [kiln_bin, "run", "--headless", "--no-render", "--realtime", "--scene-id", "1",
             "--game-id", GAME, "--seconds", str(args.seconds),
             "--settings", os.path.join(home, "settings.sqlite"),
             "--set", f"gameDataBaseUrl={edge}", "--set", f"resourceStoreBaseUrl={edge}store/",
             "--trace-plays", os.path.join(home, "plays.jsonl")],
            env=env, stdout=open(os.path.join(home, "kiln.out"), "w"), stderr=subprocess.STDOUT))
    codes = [p.wait() for p in fans]
    ended = time.time()
    order = feed_order(origin)
    if nginx:
        stop(nginx, signal.SIGQUIT)
    stop(feed)

    minutes = (ended - started) / 60
    origin_counts = {k: 0 for k in KINDS}
    with open(origin_log) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and not parts[1].startswith("/admin/"):
                origin_counts[kind_of(parts[1])] += 1
    edge_counts = {k: 0 for k in KINDS}
    edge_log = os.path.join(work, "edge-access.log")
    with open(edge_log if os.path.exists(edge_log) else os.devnull) as f:
        for line in f:
            parts = line.split()
            if parts:
                edge_counts[kind_of(parts[0])] += 1

    index = {d: i for i, d in enumerate(order)}
    handed, missed, unknown = [], 0, 0
    for i in range(clients):
        seen = []
        trace = os.path.join(work, f"client{i}", "plays.jsonl")
        if os.path.exists(trace):
            with open(trace) as f:
                for line in f:
                    d = json.loads(line).get("description", "").strip()
                    if d in index:
                        seen.append(index[d])
                    else:
                        unknown += 1
        handed.append(len(seen))
        if seen:
            missed += len(set(range(min(seen), max(seen) + 1)) - set(seen))
    result = {
        "clients": clients, "direct": direct, "minutes": minutes, "failed_clients": sum(c != 0 for c in codes),
        "origin": origin_counts, "edge": edge_counts, "handed": handed, "missed": missed,
        "unknown": unknown, "feed_plays": len(order),
    }
    if args.keep:
        print(f"  (kept {work})")
    else:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{clients} clients{' straight at the origin' if direct else ''}, {minutes:.2f} min: origin "
          + ", ".join(f"{k} {origin_counts[k]}" for k in KINDS)
          + "; asked of the cache " + ", ".join(f"{k} {edge_counts[k]}" for k in KINDS)
          + f"; plays handed over per client {statistics.median(handed):g} "
          f"({min(handed)}-{max(handed)}), missed {missed}, feed had {len(order)}", flush=True)
    out.append(result)


def row(name, value, target, ok):
    print(f"ROW: {name} | {value} | {target} | {'pass' if ok else 'fail'}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--clients", default="20,50")
    parser.add_argument("--seconds", type=float, default=75)
    parser.add_argument("--speed", type=float, default=5)
    parser.add_argument("--pregame", type=float, default=20)
    parser.add_argument("--build", default=os.environ.get("KILN_BUILD_DIR",
                                                          os.path.join(ROOT, "build")))
    parser.add_argument("--nginx", default=shutil.which("nginx") or "/usr/sbin/nginx")
    parser.add_argument("--keep", action="store_true", help="keep each run's folder")
    parser.add_argument("--direct", type=int, default=0,
                        help="also run this many clients straight at the origin, for comparison")
    args = parser.parse_args()
    if not os.path.exists(args.nginx):
        sys.exit("scale.py: nginx is not installed (Debian: nginx; bash tools/setup.sh)")
    pbp = os.path.join(ROOT, "..", "shared", "data", "pbp", "post_season_2017.csv")
    if not os.path.exists(pbp):
        pbp = os.path.join(ROOT, "tests", "data", "pbp", "ne_phi_post_season_2017.csv")
    counts = [int(c) for c in args.clients.split(",")]
    print(f"scale: {args.seconds:g} s a run, replay at {args.speed:g}x, cores available: "
          f"{len(os.sched_getaffinity(0))} (shared machine)", flush=True)
    results = []
    for n in counts:
        one_run(args, n, pbp, results)
    direct = []
    if args.direct:
        one_run(args, args.direct, pbp, direct, direct=True)

    for r in results:
        n = r["clients"]
        for k in KINDS:
            row(f"Origin {k} per minute, {n} clients", f"{r['origin'][k] / r['minutes']:.1f}",
                "-", True)
        total = sum(r["origin"].values())
        row(f"Origin requests per minute, {n} clients", f"{total / r['minutes']:.1f}", "-", True)
        asked = sum(r["edge"].values())
        row(f"Requests the cache answered itself, {n} clients",
            f"{100 * (1 - total / asked):.1f} %" if asked else "-", "-", True)
        row(f"Plays handed over per client, {n} clients",
            f"{statistics.median(r['handed']):g} ({min(r['handed'])}-{max(r['handed'])})",
            "> 0 each", min(r["handed"]) > 0 and r["failed_clients"] == 0)
        row(f"Plays missed, {n} clients", str(r["missed"] + r["unknown"]), "0",
            r["missed"] + r["unknown"] == 0)
    for r in direct:
        row(f"Origin requests per minute without the cache, {r['clients']} clients",
            f"{sum(r['origin'].values()) / r['minutes']:.1f} (game documents "
            f"{r['origin']['game documents'] / r['minutes']:.1f}, pictures "
            f"{r['origin']['pictures'] / r['minutes']:.1f})", "-", True)
    if len(results) >= 2:
        low, high = results[0], results[-1]
        for k in KINDS + ("all",):
            def rate(r):
                c = sum(r["origin"].values()) if k == "all" else r["origin"][k]
                return c / r["minutes"]
            a, b = rate(low), rate(high)
            ratio = b / a if a else float("inf")
            row(f"Origin {k} per minute, {high['clients']} over {low['clients']} clients",
                f"{ratio:.2f}x", "0.80x-1.20x", 0.8 <= ratio <= 1.2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
