#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks that the includes between the core's folders run one way.

The nodes are the core's subsystem folders, "vocabulary" (the files at the
core's top that every subsystem shares: Report, PhoneModel, WorkFolders, ...)
and "workbench" (Workbench.*, which sits above every subsystem). Prints the
graph, lowest layer first, and exits 1 when it has a loop.
"""
import pathlib
import re
import sys

core = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "core")
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
folders = {p.name for p in core.iterdir() if p.is_dir()}
top_files = {p.name for p in core.iterdir() if p.is_file()}


def node_of_file(path):
    rel = path.relative_to(core)
    if len(rel.parts) > 1:
        return rel.parts[0]
    return "workbench" if rel.name.startswith("Workbench") else "vocabulary"


def node_of_include(name, source_node):
    first = name.split("/")[0]
    if "/" in name and first in folders:
        return first
    if "/" not in name:
        if name in top_files:
            return "workbench" if name.startswith("Workbench") else "vocabulary"
        return source_node  # a file beside the includer
    return None


edges = {}
for path in sorted(core.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    source = node_of_file(path)
    edges.setdefault(source, set())
    for name in include.findall(path.read_text(encoding="utf-8")):
        target = node_of_include(name, source)
        if target and target != source:
            edges[source].add(target)
            edges.setdefault(target, set())

# Depth-first search for a loop; the finishing order gives the layers.
state, order, loop = {}, [], []


def visit(node, stack):
    state[node] = "open"
    stack.append(node)
    for nxt in sorted(edges[node]):
        if state.get(nxt) == "open" and not loop:
            loop.extend(stack[stack.index(nxt):] + [nxt])
        elif nxt not in state:
            visit(nxt, stack)
    stack.pop()
    state[node] = "done"
    order.append(node)


for node in sorted(edges):
    if node not in state:
        visit(node, [])

for node in order:
    print(f"{node:12} -> {', '.join(sorted(edges[node])) or '(nothing)'}")
if loop:
    print("loop: " + " -> ".join(loop), file=sys.stderr)
    sys.exit(1)
print("no loop")
