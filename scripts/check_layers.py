#!/usr/bin/env python3
"""Holds the #include lines of src/ against the layer graph of src/layers.txt.

A file's layer is its top folder under src/. src/layers.txt says, for each layer, the
layers it may include ("layer NAME over LAYER..."); for any layer, the ranks of its
subject folders ("rank LAYER FOLDER...", lowest first): a folder includes folders of its
own rank and of lower ranks, and folders of one rank never include each other in a loop;
and the ways back up ("up FILE NAME"), each a name its file declares. Each layer's
src/<layer>/CMakeLists.txt names in its korv_library(... DEPS ...) exactly the other
layers its files include.

usage: check_layers.py [ROOT]   (ROOT defaults to the repository this script is in)
"""
import os
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
CALL = re.compile(r'\bkorv_library\s*\(([^)]*)\)', re.S)
KEYWORDS = {"LAYER", "DEPS", "LIBS"}
SOURCE_SUFFIXES = {".cpp", ".h"}


class Table:
    def __init__(self):
        self.layers = []   # in the file's order
        self.over = {}     # layer -> the layers it may include
        self.ranks = {}    # layer -> {folder: rank}
        self.ups = []      # (line number, file, name)


def read_table(root, errors):
    table = Table()
    path = root / "src" / "layers.txt"
    for n, raw in enumerate(path.read_text().splitlines(), 1):
        words = raw.split("--", 1)[0].split("#", 1)[0].split()
        if not words:
            continue
        where = f"src/layers.txt:{n}"
        kind, args = words[0], words[1:]
        if kind == "layer" and args:
            name, rest = args[0], args[1:]
            if rest and rest[0] != "over":
                errors.append(f"{where}: 'layer {name}' is followed by '{rest[0]}', not 'over'")
                continue
            below = rest[1:]
            for b in below:
                if b not in table.over:
                    errors.append(f"{where}: {name} is over '{b}', which is not a layer above this line")
            table.layers.append(name)
            table.over[name] = set(below)
        elif kind == "rank" and len(args) >= 2:
            layer, folders = args[0], args[1:]
            if layer not in table.over:
                errors.append(f"{where}: rank of '{layer}', which is not a layer above this line")
                continue
            ranks = table.ranks.setdefault(layer, {})
            rank = max(ranks.values(), default=-1) + 1  # each line one rank above the line before
            for folder in folders:
                if folder in ranks:
                    errors.append(f"{where}: {layer}/{folder} has a rank already")
                else:
                    ranks[folder] = rank
        elif kind == "up" and len(args) == 2:
            table.ups.append((n, args[0], args[1]))
        else:
            errors.append(f"{where}: not a 'layer', 'rank' or 'up' line")
    return table


def read_deps(root, table, errors):
    deps = {}
    for layer in table.layers:
        cmake = root / "src" / layer / "CMakeLists.txt"
        if not cmake.exists():
            errors.append(f"src/{layer}/CMakeLists.txt: missing")
            continue
        text = "\n".join(line.split("#", 1)[0] for line in cmake.read_text().splitlines())
        calls = CALL.findall(text)
        if len(calls) != 1:
            errors.append(f"src/{layer}/CMakeLists.txt: {len(calls)} korv_library calls, not one")
            continue
        args, key = {}, None
        for token in calls[0].split():
            if token in KEYWORDS:
                key = token
                args.setdefault(key, [])
            elif key is None:
                errors.append(f"src/{layer}/CMakeLists.txt: '{token}' before LAYER")
            else:
                args[key].append(token)
        if args.get("LAYER") != [layer]:
            errors.append(f"src/{layer}/CMakeLists.txt: LAYER {' '.join(args.get('LAYER', []))} is not {layer}")
        deps[layer] = set(args.get("DEPS", []))
        for dep in sorted(deps[layer] - table.over[layer]):
            errors.append(f"src/{layer}/CMakeLists.txt: DEPS names {dep}, which {layer} may not include")
    return deps


def source_files(root, table, errors):
    files = []
    src = root / "src"
    for f in sorted(src.rglob("*")):
        if f.suffix not in SOURCE_SUFFIXES or not f.is_file():
            continue
        rel = f.relative_to(src)
        if len(rel.parts) < 2 or rel.parts[0] not in table.over:
            errors.append(f"src/{rel.as_posix()}: not in a layer's folder")
            continue
        files.append(rel)
    return files


def folder_of(rel):
    """The subject folder a file is in (its second path part), or None when it lies in the layer folder."""
    return rel.parts[1] if len(rel.parts) > 2 else None


def find_loops(edges):
    """The loops of a directed graph {node: {node}}: each strongly connected set of more than one node."""
    index, low, stack, on, loops = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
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
                loops.append(sorted(group))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return loops


def check(root):
    errors = []
    table = read_table(root, errors)
    deps = read_deps(root, table, errors)
    files = source_files(root, table, errors)
    src = root / "src"
    known = {rel.as_posix() for rel in files}
    used = {layer: set() for layer in table.layers}
    folder_edges = {layer: {} for layer in table.ranks}  # layer -> {folder: {folder}}: includes between its ranked folders
    for layer, ranks in table.ranks.items():
        for rel in files:
            if rel.parts[0] == layer and folder_of(rel) is None:
                errors.append(f"src/{rel.as_posix()}: lies in {layer}/ itself, not in one of its ranked folders")
            elif rel.parts[0] == layer and folder_of(rel) not in ranks:
                errors.append(f"src/{rel.as_posix()}: its folder {layer}/{folder_of(rel)} has no rank in src/layers.txt")

    for rel in files:
        me = rel.as_posix()
        layer = rel.parts[0]
        for target in INCLUDE.findall((src / rel).read_text(errors="replace")):
            if target not in known:
                beside = os.path.normpath((rel.parent / target).as_posix())
                if beside not in known:
                    continue  # not a header of src/ (system, tools)
                target = beside
            to_layer = target.split("/")[0]
            if to_layer != layer:
                if to_layer not in table.over[layer]:
                    errors.append(f"src/{me} ({layer}) includes {target} of {to_layer}, which {layer} may not include")
                else:
                    used[layer].add(to_layer)
                continue
            ranks = table.ranks.get(layer)
            mine, theirs = folder_of(rel), folder_of(pathlib.PurePosixPath(target))
            if not ranks or mine == theirs or mine not in ranks or theirs not in ranks:
                continue
            if ranks[theirs] > ranks[mine]:
                errors.append(f"src/{me} ({layer}/{mine}) includes {target} of {layer}/{theirs}, "
                              f"a higher rank")
            folder_edges[layer].setdefault(mine, set()).add(theirs)
            folder_edges[layer].setdefault(theirs, set())

    for layer, ranks in table.ranks.items():
        edges = {f: {t for t in ts if ranks[t] == ranks[f]} for f, ts in folder_edges[layer].items()}
        for loop in find_loops(edges):
            errors.append(f"src/{layer}: the folders {', '.join(loop)} include each other in a loop")

    for layer in table.layers:
        if layer not in deps:
            continue
        for dep in sorted(used[layer] - deps[layer], key=table.layers.index):
            errors.append(f"src/{layer}/CMakeLists.txt: its files include {dep} but DEPS does not name it")
        for dep in sorted(deps[layer] - used[layer], key=table.layers.index):
            errors.append(f"src/{layer}/CMakeLists.txt: DEPS names {dep} but no file includes a header of it")

    for n, path, name in table.ups:
        f = src / path
        if not f.is_file():
            errors.append(f"src/layers.txt:{n}: the way up {name} names src/{path}, which is not there")
        elif not re.search(r"\b" + re.escape(name) + r"\b", f.read_text(errors="replace")):
            errors.append(f"src/layers.txt:{n}: src/{path} does not declare {name}")
    return errors


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    errors = check(root)
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"layer check: {len(errors)} problem(s)", file=sys.stderr)
        return 1
    print("layer check: every include follows the layer graph and the ranks; every DEPS matches")
    return 0


if __name__ == "__main__":
    sys.exit(main())
