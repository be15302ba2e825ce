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

With --graph FILE it also writes the folder graph of the tree (every folder of engine/,
module/, host/ and services/ and which of them include which, drawn as Mermaid text ranked
from engine/core at the bottom up to host/ and services/) into FILE between the lines
GRAPH_BEGIN and GRAPH_END below; with --check-graph FILE it fails when the graph in FILE is
not the tree's current one.

Usage: check_include_layers.py [--root DIR] [--graph FILE | --check-graph FILE]
Exit status 0 when the layers hold (and the graph is current), 1 when not.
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


def scan(root, tops=("engine", "module")):
    """Yields (file, line number, included file) for every include of ours in the tops."""
    for top in tops:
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


GRAPH_BEGIN = "<!-- include graph: written by tools/check_include_layers.py --graph -->"
GRAPH_END = "<!-- end of the include graph -->"


def drawing_layer(folder):
    """(height, layer title) of a folder in the drawing: engine/core lowest, host/ highest."""
    top = folder.split("/")[0]
    if top == "engine":
        rank = ENGINE_RANKS.get(folder.split("/")[1], len(ENGINE_RANKS))
        return rank, f"engine, rank {rank}"
    if top == "module":
        feature, rank = MODULE_FOLDERS.get(folder[len("module/"):], ("unplaced", 9))
        height = 10 + rank
        if feature in (COMMON, LAUNCH):
            return height, f"module/{feature}"
        return height, f"module features, rank {rank - 1}"
    return 20, "host and services"


def folder_edges(root):
    """The sorted (including folder, included folder) pairs of the whole tree."""
    edges = set()
    for rel, _, target in scan(root, TOP_FOLDERS):
        src, dst = folder_of(rel), folder_of(target)
        if src and dst and src != dst:
            edges.add((src, dst))
    return sorted(edges)


def mermaid_graph(root):
    """The folder graph as a Mermaid block: one box per layer, lowest last, arrows downwards."""
    edges = folder_edges(root)
    folders = sorted({f for edge in edges for f in edge})
    node = {f: "n_" + re.sub(r"[^A-Za-z0-9]", "_", f) for f in folders}
    layers = defaultdict(list)
    for f in folders:
        layers[drawing_layer(f)].append(f)
    lines = ["```mermaid", "flowchart TB"]
    for i, (height, title) in enumerate(sorted(layers, reverse=True)):
        lines.append(f'  subgraph L{i}["{title}"]')
        lines.extend(f'    {node[f]}["{f}"]' for f in layers[(height, title)])
        lines.append("  end")
    lines.extend(f"  {node[src]} --> {node[dst]}" for src, dst in edges)
    lines.append("```")
    upward = [f"{src} -> {dst}" for src, dst in edges
              if drawing_layer(dst)[0] > drawing_layer(src)[0]]
    return "\n".join(lines) + "\n", upward


def graph_section(text, path):
    """(before, graph, after) of a document holding the graph markers."""
    start, end = text.find(GRAPH_BEGIN), text.find(GRAPH_END)
    if start < 0 or end < start:
        raise SystemExit(f"{path} has no lines {GRAPH_BEGIN!r} ... {GRAPH_END!r}")
    start += len(GRAPH_BEGIN) + 1
    return text[:start], text[start:end], text[end:]


def write_or_check_graph(root, path, write):
    """Writes the graph into path, or says whether the one there is current; True when fine."""
    graph, upward = mermaid_graph(root)
    for edge in upward:
        print(f"include graph: {edge} points up the drawing")
    with open(path, encoding="utf-8") as f:
        before, old, after = graph_section(f.read(), path)
    if write:
        with open(path, "w", encoding="utf-8") as f:
            f.write(before + graph + after)
        print(f"include graph written into {path}")
        return not upward
    if old != graph:
        print(f"the include graph in {path} is not the tree's: "
              f"run python3 tools/check_include_layers.py --graph {path}")
        return False
    return not upward


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.dirname(here), help="the repository's root")
    drawing = parser.add_mutually_exclusive_group()
    drawing.add_argument("--graph", metavar="FILE", help="write the folder graph into FILE")
    drawing.add_argument("--check-graph", metavar="FILE",
                         help="fail when the folder graph in FILE is not the tree's")
    args = parser.parse_args()
    status = 0
    if args.graph or args.check_graph:
        if not write_or_check_graph(args.root, args.graph or args.check_graph, bool(args.graph)):
            status = 1
    problems = check(args.root)
    if problems:
        print("\n".join(problems))
        print("include layers broken: see the lines above")
        return 1
    print("include layers hold: no loops, nothing includes what stands above it")
    return status


if __name__ == "__main__":
    sys.exit(main())
