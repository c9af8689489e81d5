#!/usr/bin/env python3
"""Checks that includes run the way the layout allows.

Usage: tools/check_includes.py [SRC_DIR [OTHER_DIR...]]
       (default: src/, with tests/, bench/ and fuzz/ as the other folders, next to this script)

Every file under SRC_DIR belongs to a unit: a folder of src/ (core, data, race, ...) or an
engine module (engine/scene, engine/physics, ...). A quoted include names another unit; the
table below says which units each may include. Third-party headers may be included only by
the unit that wraps that library. Cycles between units are refused too, so a new folder that
is missing from the table cannot hide one. The other folders (tests, benchmarks, fuzz targets) may use
every unit but no module's private detail/. Prints one line per fault and exits 1 on any.
"""

import os
import re
import sys
from collections import defaultdict

ENGINE_BASE = {"core", "engine/scene"}
ENGINE_LOW = ENGINE_BASE | {"engine/data"}

# unit -> units it may include (besides itself)
ALLOWED = {
    "core": set(),
    "engine/scene": {"core"},
    "engine/data": ENGINE_BASE,
    "engine/save": {"core"},
    "engine/host": ENGINE_LOW,
    "engine/physics": ENGINE_LOW | {"engine/physics/detail"},
    "engine/physics/detail": ENGINE_LOW | {"engine/physics"},
    "engine/render": ENGINE_LOW,
    "engine/input": ENGINE_LOW | {"engine/render"},
    "engine/audio": ENGINE_LOW,
    "engine/ui": ENGINE_LOW | {"engine/render", "engine/input"},
}
ENGINE_PUBLIC = {u for u in ALLOWED if u != "engine/physics/detail"}
ALLOWED["engine/testing"] = ENGINE_PUBLIC

GAME_BELOW = ENGINE_PUBLIC | {"data"}
ALLOWED.update({
    "data": ENGINE_PUBLIC,
    "mode": GAME_BELOW,
    "platform": GAME_BELOW | {"mode"},
    "damage": GAME_BELOW | {"mode", "platform"},
    "camera": GAME_BELOW | {"mode", "platform", "damage"},
    "replay": GAME_BELOW | {"mode", "platform", "camera", "damage"},
    "menu": GAME_BELOW | {"mode", "platform", "damage", "replay"},
    "vehicle": GAME_BELOW | {"mode", "platform", "damage", "camera", "menu"},
    "traffic": GAME_BELOW | {"mode", "platform", "damage", "vehicle"},
})
# The main menu's garage dresses, drives and films cars: it sits above the car and camera folders.
ALLOWED["garage"] = GAME_BELOW | {"mode", "platform", "damage", "camera", "replay", "menu", "vehicle"}
EVENT_USES = GAME_BELOW | {"mode", "platform", "damage", "camera", "replay", "menu", "vehicle", "traffic"}
ALLOWED["race"] = EVENT_USES
ALLOWED["demolition"] = EVENT_USES | {"race"}
ALLOWED["app"] = set(ALLOWED) - {"engine/physics/detail"}

# third-party header prefix -> the only unit that may include it
WRAPPED = [
    (re.compile(r"^(btBullet|Bullet|LinearMath/)"), {"engine/physics", "engine/physics/detail"}),
    (re.compile(r"^(AL/)"), {"engine/audio"}),
    (re.compile(r"^sqlite3\.h$"), {"engine/save"}),
    (re.compile(r"^(epoxy/|GL/|EGL/)"), {"engine/render"}),
    (re.compile(r"^(ft2build\.h$|freetype/)"), {"engine/ui"}),
    (re.compile(r"^SDL"), {"engine/render", "engine/input", "engine/audio"}),
    (re.compile(r"^(curl/)"), {"engine/host"}),
    (re.compile(r"^pugixml\.hpp$"), {"engine/data"}),
    # the loopback web server serves the download tests; the game never serves anything
    (re.compile(r"^httplib\.h$"), set()),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".inc")


def unit_of(rel_path):
    """The unit a path under src/ belongs to, or None for a file at the top."""
    parts = rel_path.replace(os.sep, "/").split("/")
    if len(parts) < 2:
        return None
    if parts[0] != "engine":
        return parts[0]
    if len(parts) < 3:
        return "engine"  # a file loose in engine/ belongs to no module
    if parts[1] == "physics" and len(parts) >= 4 and parts[2] == "detail":
        return "engine/physics/detail"
    return "engine/" + parts[1]


def scan(src_dir):
    """Yields (file, line number, unit, included path, quoted) for every include."""
    for root, _dirs, files in os.walk(src_dir):
        for name in sorted(files):
            if not name.endswith(SOURCE_EXT):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src_dir)
            unit = unit_of(rel)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m:
                        yield rel, number, unit, m.group(2), m.group(1) == '"'


def find_cycle(edges):
    """One cycle in the unit graph as a list of units, or None."""
    state = {}
    stack = []

    def visit(u):
        state[u] = "open"
        stack.append(u)
        for v in sorted(edges[u]):
            if state.get(v) == "open":
                return stack[stack.index(v):] + [v]
            if v not in state:
                found = visit(v)
                if found:
                    return found
        stack.pop()
        state[u] = "done"
        return None

    for u in sorted(edges):
        if u not in state:
            found = visit(u)
            if found:
                return found
    return None


def check(src_dir):
    faults = []
    edges = defaultdict(set)
    for rel, number, unit, target, quoted in scan(src_dir):
        where = f"{rel}:{number}"
        if unit is None or unit == "engine":
            faults.append(f"{where}: file outside any module folder")
            continue
        if not quoted:
            for pattern, owners in WRAPPED:
                if pattern.match(target) and unit not in owners:
                    owner = " or ".join(sorted(owners)) or "the tests only"
                    faults.append(f"{where}: <{target}> belongs to {owner}, not {unit}")
            continue
        target_unit = unit_of(target)
        if target_unit is None or target_unit == "engine":
            faults.append(f'{where}: "{target}" is outside any module folder')
            continue
        if target_unit == unit:
            continue
        # a module's private detail is part of the module as far as cycles go
        folded, target_folded = unit.removesuffix("/detail"), target_unit.removesuffix("/detail")
        if folded != target_folded:
            edges[folded].add(target_folded)
        allowed = ALLOWED.get(unit)
        if allowed is None:
            faults.append(f"{where}: {unit} is a folder the include rules do not know")
        elif target_unit not in allowed:
            faults.append(f'{where}: {unit} may not include {target_unit} ("{target}")')
    cycle = find_cycle(edges)
    if cycle:
        faults.append("include cycle between folders: " + " -> ".join(cycle))
    return faults


def check_users(user_dir, label):
    """Faults of a folder outside src/ (tests, benchmarks): it must not reach a private detail/."""
    faults = []
    for rel, number, _unit, target, quoted in scan(user_dir):
        if quoted and "/detail/" in target and target.startswith("engine/"):
            faults.append(f'{label}/{rel}:{number}: "{target}" is private to its module')
    return faults


def main(argv):
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if len(argv) > 1:
        src_dir, others = argv[1], argv[2:]
    else:
        src_dir = os.path.join(root, "src")
        others = [os.path.join(root, d) for d in ("tests", "bench", "fuzz")]
    for folder in [src_dir, *others]:
        if not os.path.isdir(folder):
            print(f"{folder}: no such folder", file=sys.stderr)
            return 2
    faults = check(src_dir)
    for other in others:
        faults += check_users(other, os.path.basename(os.path.normpath(other)))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
