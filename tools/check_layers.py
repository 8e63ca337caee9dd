#!/usr/bin/env python3
"""Checks that the folders under src/ include one another only downwards.

Every `#include "folder/..."` line of src/ is read. The folders form layers, bottom to top, in the
order of LAYERS. A folder's ui/ subfolder (its Qt code) sits on top of the folder's core. A file may
include:
  - its own part (the folder's core from the core, the folder's ui/ from ui/);
  - its own folder's core from ui/;
  - the core of any lower folder, and, from ui/ only, a lower folder's ui/.
Every other include is reported as an upward include, and every cycle of includes between parts
(folder cores and ui/ subfolders) is reported as well. A folder under src/ that LAYERS does not list
is reported too, so that a new folder gets its place in the order.

The Qt parts (ui/ subfolders and app/) also keep away from ONNX Runtime: no include chain from one of
their sources, through headers of src/, may reach a header of the runtime. The engine keeps the
runtime's types in its own sources; the batch tool (cli/) may use them.

    python3 tools/check_layers.py [--src SRC]    exit status 1 when anything is reported
    python3 tools/check_layers.py --self-test    checks the checker on small trees of its own
"""

import argparse
import collections
import pathlib
import re
import sys
import tempfile

# Bottom to top.
LAYERS = ["base", "platform", "shell", "imaging", "i18n", "errors", "engine", "workspace", "cli", "app"]
UI = "ui"
# Folders that hold only Qt code, so all of it counts as their ui part (app/ is the program's top).
QT_FOLDERS = {"app"}
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s+[<"]([^>"]+)[>"]')
# How the names of the headers that the Qt parts must not reach begin.
HIDDEN_FROM_UI = ("onnxruntime",)


class Part:
    """A folder's core or its ui/ subfolder."""

    def __init__(self, folder, ui):
        self.folder = folder
        self.ui = ui

    def __eq__(self, other):
        return (self.folder, self.ui) == (other.folder, other.ui)

    def __hash__(self):
        return hash((self.folder, self.ui))

    def __str__(self):
        return f"{self.folder}/{UI}" if self.ui else self.folder

    def level(self):
        return LAYERS.index(self.folder)


def part_of(relative):
    """The part a path relative to src/ belongs to, for a path inside a folder; None otherwise."""
    pieces = pathlib.PurePosixPath(relative).parts
    if len(pieces) < 2:
        return None
    return Part(pieces[0], pieces[0] in QT_FOLDERS or (len(pieces) > 2 and pieces[1] == UI))


def may_include(source, target):
    if source.folder == target.folder:
        return source.ui or not target.ui
    if source.level() < target.level():
        return False
    return source.ui or not target.ui


def source_lines(src):
    """Yields (file relative to src, its lines) for every source file inside a folder of src."""
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(src).as_posix()
        if part_of(relative) is not None:
            yield relative, path.read_text(encoding="utf-8", errors="replace").splitlines()


def read_includes(src):
    """Yields (file relative to src, line number, included path, its part) for every include of a
    file inside a folder of src that names a path inside a folder of src."""
    folders = {path.name for path in src.iterdir() if path.is_dir()}
    for relative, lines in source_lines(src):
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            target = part_of(included)
            if target is not None and target.folder in folders:
                yield relative, number, included, target


def ui_reaches_hidden_headers(src):
    """A report line for every source of a Qt part from which a chain of includes reaches a header
    that HIDDEN_FROM_UI keeps away from them, with the shortest such chain."""
    includes, hidden = {}, {}
    for relative, lines in source_lines(src):
        includes[relative], hidden[relative] = [], []
        for line in lines:
            match = ANY_INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            if name.startswith(HIDDEN_FROM_UI):
                hidden[relative].append(name)
            elif (src / name).is_file():
                includes[relative].append(name)
    problems = []
    for source in sorted(name for name in includes if part_of(name).ui):
        chains, queue = {source: []}, collections.deque([source])
        while queue:
            current = queue.popleft()
            if hidden.get(current):
                how = f"through {' -> '.join(chains[current])}" if chains[current] else "directly"
                problems.append(f"src/{source}: a Qt source reaches <{hidden[current][0]}> {how}")
                break
            for name in includes.get(current, []):
                if name not in chains:
                    chains[name] = chains[current] + [name]
                    queue.append(name)
    return problems


def cycles(edges):
    """The strongly connected parts of the graph {part: {part: example}} with more than one member,
    each as one cycle through all of its members' edges found first, as a list of parts."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):  # Tarjan's algorithm; the graph has a few dozen nodes at most.
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for successor in sorted(edges.get(node, {}), key=str):
            if successor not in index:
                visit(successor)
                low[node] = min(low[node], low[successor])
            elif successor in on_stack:
                low[node] = min(low[node], index[successor])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(set(component))

    for node in sorted(edges, key=str):
        if node not in index:
            visit(node)
    return [cycle_through(component, edges) for component in found]


def cycle_through(component, edges):
    """A cycle inside one strongly connected component, starting from its lowest-named part."""
    start = min(component, key=str)
    path, seen = [start], {start}
    node = start
    while True:
        successors = sorted((s for s in edges[node] if s in component), key=str)
        if start in successors and len(path) > 1:
            return path + [start]
        step = next((s for s in successors if s not in seen), None)
        if step is None:  # every successor seen: close the loop at the first one on the path
            closing = next(s for s in successors if s in seen)
            return path[path.index(closing):] + [closing]
        path.append(step)
        seen.add(step)
        node = step


def check(src):
    """The report's lines, empty when the tree keeps to the order."""
    problems = []
    for folder in sorted(path.name for path in src.iterdir() if path.is_dir()):
        if folder not in LAYERS:
            problems.append(f"src/{folder}/: a folder that the order of layers does not list")
    edges = {}
    for relative, number, included, target in read_includes(src):
        source = part_of(relative)
        if source.folder not in LAYERS or target.folder not in LAYERS:
            continue
        if source != target:
            edges.setdefault(source, {}).setdefault(target, f"src/{relative}:{number}")
        if not may_include(source, target):
            problems.append(f'src/{relative}:{number}: includes "{included}": {source} may not include {target}')
    for cycle in cycles(edges):
        steps = ", ".join(f"{a} -> {b} ({edges[a][b]})" for a, b in zip(cycle, cycle[1:]))
        problems.append(f"include cycle {' -> '.join(map(str, cycle))}: {steps}")
    return problems + ui_reaches_hidden_headers(src)


def self_test():
    """Small trees and the report expected of each, as (files, expected report lines)."""
    cases = [
        ("down only", {"shell/a.h": "", "engine/b.cpp": '#include "shell/a.h"',
                       "engine/ui/c.cpp": '#include "engine/b.h"\n#include "shell/ui/d.h"',
                       "shell/ui/d.h": '#include "shell/a.h"'}, []),
        ("platform subfolder is the core", {"platform/portable/p.cpp": '#include "base/x.h"', "base/x.h": ""},
         []),
        ("upward", {"shell/a.cpp": '#include "engine/b.h"', "engine/b.h": ""},
         ['src/shell/a.cpp:1: includes "engine/b.h": shell may not include engine']),
        ("core includes ui", {"i18n/a.cpp": '\n#include "i18n/ui/b.h"', "i18n/ui/b.h": ""},
         ['src/i18n/a.cpp:2: includes "i18n/ui/b.h": i18n may not include i18n/ui']),
        ("core includes a lower ui", {"engine/a.cpp": '#include "shell/ui/b.h"', "shell/ui/b.h": ""},
         ['src/engine/a.cpp:1: includes "shell/ui/b.h": engine may not include shell/ui']),
        ("cycle", {"shell/a.h": '#include "errors/b.h"', "errors/b.h": '#include "shell/a.h"'},
         ['src/shell/a.h:1: includes "errors/b.h": shell may not include errors',
          "include cycle errors -> shell -> errors: errors -> shell (src/errors/b.h:1), "
          "shell -> errors (src/shell/a.h:1)"]),
        ("unlisted folder", {"extra/a.h": '#include "shell/b.h"', "shell/b.h": ""},
         ["src/extra/: a folder that the order of layers does not list"]),
        ("system and flat includes pass", {"shell/a.cpp": '#include <QWidget>\n#include "moc_a.cpp"'}, []),
        ("runtime header reaches ui through headers",
         {"engine/a.h": '#include <onnxruntime_cxx_api.h>', "engine/b.h": '#include "engine/a.h"',
          "workspace/c.h": '#include "engine/b.h"\n#include "engine/a.h"',
          "workspace/ui/d.cpp": '#include "workspace/c.h"'},
         ["src/workspace/ui/d.cpp: a Qt source reaches <onnxruntime_cxx_api.h> through workspace/c.h -> engine/a.h"]),
        ("app includes the runtime itself", {"app/a.cpp": '#include "onnxruntime_c_api.h"'},
         ["src/app/a.cpp: a Qt source reaches <onnxruntime_c_api.h> directly"]),
        ("runtime header in the engine's sources and the batch tool passes",
         {"engine/a.cpp": '#include "engine/a.h"\n#include <onnxruntime_cxx_api.h>', "engine/a.h": "",
          "cli/b.h": '#include <onnxruntime_cxx_api.h>\n#include "engine/a.h"',
          "app/c.cpp": '#include "engine/a.h"', "engine/ui/d.h": '#include "engine/a.h"'}, []),
    ]
    failures = 0
    for name, files, expected in cases:
        with tempfile.TemporaryDirectory() as folder:
            src = pathlib.Path(folder)
            for relative, text in files.items():
                (src / relative).parent.mkdir(parents=True, exist_ok=True)
                (src / relative).write_text(text + "\n", encoding="utf-8")
            actual = check(src)
        if actual != expected:
            failures += 1
            print(f"FAIL {name}:\n  expected {expected}\n  actual   {actual}")
    print(f"{len(cases) - failures} of {len(cases)} self-test cases pass")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--src", type=pathlib.Path, default=pathlib.Path(__file__).resolve().parent.parent / "src")
    parser.add_argument("--self-test", action="store_true")
    arguments = parser.parse_args()
    if arguments.self_test:
        return self_test()
    problems = check(arguments.src)
    for problem in problems:
        print(problem)
    print(f"{len(problems)} layering problem(s) under {arguments.src}" if problems
          else f"every include under {arguments.src} points down")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
