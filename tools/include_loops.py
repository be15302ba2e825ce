#!/usr/bin/env python3
"""Fails when folders include each other in a loop.

Every '#include "engine/..."' or '#include "module/..."' in a source under the given roots
makes an edge from the including file's folder to the included file's folder; a folder
that can reach itself again along those edges is part of a loop. Each loop is printed with
the files that make its edges. Exit status 1 when there is a loop, 0 otherwise.

Usage: include_loops.py [--root DIR] [FOLDER ...]   (default folders: engine module)"""
import argparse
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:engine|module)/[^"]+)"')


def edges(root, folders):
    """{from folder: {to folder: [files making that edge]}}"""
    out = collections.defaultdict(lambda: collections.defaultdict(list))
    for top in folders:
        for here, _, files in os.walk(os.path.join(root, top)):
            rel = os.path.relpath(here, root)
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cc", ".cpp")):
                    continue
                with open(os.path.join(here, name), errors="replace") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if m:
                            there = os.path.dirname(m.group(1))
                            path = os.path.join(rel, name)
                            if there != rel and path not in out[rel][there]:
                                out[rel][there].append(path)
    return out


def loops(graph):
    """The strongly connected groups of more than one folder (Tarjan's algorithm)."""
    index, low, stack, on, found = {}, {}, [], set(), []
    counter = [0]
    nodes = set(graph) | {t for ts in graph.values() for t in ts}

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in graph.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("folders", nargs="*", default=["engine", "module"])
    args = parser.parse_args()
    graph = edges(os.path.normpath(args.root), args.folders)
    found = loops(graph)
    for group in found:
        print("Folders that include each other in a loop: " + ", ".join(group))
        for a in group:
            for b in group:
                for f in graph.get(a, {}).get(b, [])[:3]:
                    print("  %s -> %s (%s)" % (a, b, f))
    if not found:
        print("No folder include loops in " + ", ".join(args.folders))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
