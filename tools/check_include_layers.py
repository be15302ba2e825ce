#!/usr/bin/env python3
"""Checks that the folders of engine/ and module/ stand on each other in one direction.

Reads every quoted #include of the sources under engine/ and module/ and fails, naming the
files and lines, on:
  - a loop between folders (a folder that reaches itself through its includes);
  - an engine folder including one that stands above it in the engine order, or an engine
    folder that has no place in that order;
  - a module feature including another feature, a folder of a feature including one that
    stands above it in that feature, common or launch including a feature, or a module
    folder that has no place in the table;
  - engine/ including module/, host/ or services/, and module/ including host/ or services/.

Usage: check_include_layers.py [--root DIR]; exit status 0 when the layers hold, 1 when not.
"""

import argparse
import os
import re
import sys
from collections import defaultdict

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
TOP_FOLDERS = ("engine", "module", "host", "services")

# The engine's order: core at the bottom, then the services over it, then drawing and the
# interface, then bundles, face and media, then the application. A folder includes only its
# own rank or those below it (and never in a loop).
ENGINE_RANKS = {
    "core": 0,
    "text": 1,
    "xml": 1,
    "net": 1,
    "settings": 1,
    "audio": 1,
    "host_bridge": 1,  # an interface only; the host and media stand on it
    "render": 2,
    "ui": 2,
    "bundles": 3,
    "face": 3,
    "media": 3,
    "app": 4,
}

# The module's folders: (feature, rank). Shared helpers sit at the bottom, the launch scene's
# host entry (settings keys, host calls, analytics) over them; the features stand on both and
# never on each other. Within a feature a folder includes only those below it.
COMMON = "common"
LAUNCH = "launch"
MODULE_FOLDERS = {
    "common": (COMMON, 0),
    "launch": (LAUNCH, 1),
    "tracker/feeds": ("tracker", 2),
    "tracker/field": ("tracker", 3),
    "tracker/panels": ("tracker", 4),
    "facepaint": ("facepaint", 2),
    "capture": ("facepaint", 3),
    "sound": ("sound", 2),
}


def folder_of(rel_path):
    """The layer folder a repository path belongs to, e.g. 'engine/face', 'module/tracker/feeds'.

    Engine pieces take their sub-folders with them (engine/face/clip is engine/face); module
    folders are matched against the table, longest first, so a new folder shows up as itself.
    """
    parts = rel_path.replace(os.sep, "/").split("/")
    top = parts[0]
    if top not in TOP_FOLDERS:
        return None
    if top in ("host", "services") or len(parts) < 3:
        return top
    if top == "engine":
        return "engine/" + parts[1]
    inner = parts[1:-1]
    for n in range(len(inner), 0, -1):
        if "/".join(inner[:n]) in MODULE_FOLDERS:
            return "module/" + "/".join(inner[:n])
    return "module/" + "/".join(inner)


def resolve(root, including_rel, target):
    """Repository path of a quoted include, or None when it is not one of ours."""
    if target.split("/")[0] in TOP_FOLDERS:
        return os.path.normpath(target)
    beside = os.path.normpath(os.path.join(os.path.dirname(including_rel), target))
    if os.path.exists(os.path.join(root, beside)):
        return beside
    return None


def scan(root):
    """Yields (file, line number, included file) for every include of ours in engine/, module/."""
    for top in ("engine", "module"):
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = resolve(root, rel, m.group(1))
                        if target:
                            yield rel, number, target


def edge_problem(src, dst):
    """Why folder src may not include folder dst, or None when it may."""
    src_top, dst_top = src.split("/")[0], dst.split("/")[0]
    if src_top == "engine":
        if dst_top != "engine":
            return "the engine includes only the engine"
        s, d = src.split("/")[1], dst.split("/")[1]
        if s not in ENGINE_RANKS:
            return f"{src} has no place in the engine order"
        if d not in ENGINE_RANKS:
            return f"{dst} has no place in the engine order"
        if ENGINE_RANKS[d] > ENGINE_RANKS[s]:
            return f"{dst} stands above {src} in the engine order"
        return None
    # src is in module/.
    if dst_top in ("host", "services"):
        return f"the module never includes {dst_top}/"
    if dst_top != "module":
        return None
    s, d = src[len("module/"):], dst[len("module/"):]
    for name in (s, d):
        if name not in MODULE_FOLDERS:
            return f"module/{name} has no place in the module's folders"
    s_feature, s_rank = MODULE_FOLDERS[s]
    d_feature, d_rank = MODULE_FOLDERS[d]
    if d_feature == COMMON:
        return None
    if d_feature == LAUNCH:
        return f"{dst} stands above {src}" if s_feature == COMMON else None
    if s_feature in (COMMON, LAUNCH):
        return f"{src} includes the feature {dst}"
    if s_feature != d_feature:
        return f"the feature {src} includes another feature, {dst}"
    if d_rank > s_rank:
        return f"{dst} stands above {src} in its feature"
    return None


def find_loops(edges):
    """Strongly connected groups of more than one folder (Tarjan), each sorted."""
    graph = defaultdict(set)
    for src, dst in edges:
        graph[src].add(dst)
    index, low, on_stack, stack, groups = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return groups


def check(root):
    """The problems found under root, as printable lines; empty when the layers hold."""
    edges = defaultdict(list)  # (src folder, dst folder) -> ["file:line includes target"]
    for rel, number, target in scan(root):
        src, dst = folder_of(rel), folder_of(target)
        if dst is None or src == dst:
            continue
        edges[(src, dst)].append(f"{rel}:{number} includes {target}")

    problems = []
    for (src, dst), sites in sorted(edges.items()):
        why = edge_problem(src, dst)
        if why:
            problems.append(f"{src} -> {dst}: {why}")
            problems.extend("  " + s for s in sites)
    for group in find_loops(edges.keys()):
        members = set(group)
        problems.append("loop between " + ", ".join(group) + ":")
        for (src, dst), sites in sorted(edges.items()):
            if src in members and dst in members:
                more = f" (and {len(sites) - 1} more)" if len(sites) > 1 else ""
                problems.append(f"  {src} -> {dst}: {sites[0]}{more}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.dirname(here), help="the repository's root")
    args = parser.parse_args()
    problems = check(args.root)
    if problems:
        print("\n".join(problems))
        print("include layers broken: see the lines above")
        return 1
    print("include layers hold: no loops, nothing includes what stands above it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
