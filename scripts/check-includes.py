#!/usr/bin/env python3
"""Checks the layering of src/: no include runs up a layer or sideways
between formats and ops, and no two units (a .h with its .cpp) include each
other, directly or through a chain. Prints every offence; exits 1 on any."""
import pathlib
import re
import sys

SRC = pathlib.Path(__file__).resolve().parent.parent / "src"
# A file may include files of its own layer and of every lower one.
# ops, formats and platform stand side by side: none includes another, and
# the form is the one place where they meet.
RANK = {"io": 0, "picture": 1, "formats": 2, "ops": 2, "platform": 2, "form": 3, "app": 4}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer(path: str) -> str:
    return path.split("/")[0]


def unit(path: str) -> str:
    return re.sub(r"\.(h|cpp)$", "", path)


def main() -> int:
    problems = []
    graph = {}
    for f in sorted(SRC.rglob("*")):
        if f.suffix not in (".h", ".cpp"):
            continue
        rel = f.relative_to(SRC).as_posix()
        for inc in INCLUDE.findall(f.read_text(encoding="utf-8")):
            if not (SRC / inc).exists():
                continue  # generated or outside src (the icon's XPM)
            a, b = layer(rel), layer(inc)
            if RANK[b] > RANK[a] or (RANK[a] == RANK[b] and a != b):
                problems.append(f"{rel}: includes {inc}, which is not below it")
            if unit(inc) != unit(rel):
                graph.setdefault(unit(rel), set()).add(unit(inc))

    # Cycles between units, by depth-first search.
    state = {}

    def visit(node, stack):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                problems.append("cycle: " + " -> ".join(stack[stack.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt, stack)
        stack.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node, [])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
