#!/usr/bin/env python3
"""Holds the #include lines of src/ against the layer table.

src/layers.txt names the layers, lowest first. Every src/<folder>/CMakeLists.txt puts its
files into layers with korv_library(LAYER <layer> [FILES <file>...] [DEPS <layer>...]):
a call with FILES takes the files it names (a header goes with the .cpp of its name), the
call without FILES takes every other file of the folder. Fails when a file includes a
header of a higher layer, when a part's DEPS differ from the other layers its files
include, or when a file belongs to no part.

usage: check_layers.py [ROOT]   (ROOT defaults to the repository this script is in)
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
CALL = re.compile(r'\bkorv_library\s*\(([^)]*)\)', re.S)
KEYWORDS = {"LAYER", "FILES", "DEPS", "LIBS"}
SOURCE_SUFFIXES = {".cpp", ".h"}


def read_layers(root):
    layers = []
    for line in (root / "src" / "layers.txt").read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            layers.append(line.split()[0])
    return layers


class Part:
    def __init__(self, folder, layer, files, deps, where):
        self.folder, self.layer, self.files, self.deps, self.where = folder, layer, files, deps, where
        self.members = []


def read_parts(root, layers, errors):
    parts = []
    for cmake in sorted((root / "src").glob("*/CMakeLists.txt")):
        folder = cmake.parent.name
        text = "\n".join(line.split("#", 1)[0] for line in cmake.read_text().splitlines())
        for n, match in enumerate(CALL.finditer(text), 1):
            args = {}
            key = None
            for token in match.group(1).split():
                if token in KEYWORDS:
                    key = token
                    args.setdefault(key, [])
                elif key is None:
                    errors.append(f"{cmake.relative_to(root)}: korv_library call {n}: '{token}' before LAYER")
                else:
                    args[key].append(token)
            where = f"{cmake.relative_to(root)} (korv_library call {n})"
            layer = (args.get("LAYER") or [None])[0]
            if layer not in layers:
                errors.append(f"{where}: LAYER '{layer}' is not in src/layers.txt")
                continue
            for dep in args.get("DEPS", []):
                if dep not in layers:
                    errors.append(f"{where}: DEPS '{dep}' is not in src/layers.txt")
                elif layers.index(dep) >= layers.index(layer):
                    errors.append(f"{where}: layer {layer} cannot depend on layer {dep}")
            files = args.get("FILES")
            parts.append(Part(folder, layer, None if files is None else set(files), set(args.get("DEPS", [])), where))
    return parts


def assign(root, parts, errors):
    """Maps each src file (relative to src/) to its part."""
    owner = {}
    by_folder = {}
    for part in parts:
        by_folder.setdefault(part.folder, []).append(part)
    for folder, folder_parts in by_folder.items():
        rest = [p for p in folder_parts if p.files is None]
        if len(rest) > 1:
            errors.append(f"src/{folder}/CMakeLists.txt: more than one korv_library call without FILES")
        on_disk = {f.relative_to(root / "src" / folder).as_posix()
                   for f in (root / "src" / folder).rglob("*") if f.suffix in SOURCE_SUFFIXES}
        for part in folder_parts:
            for name in sorted(part.files or ()):
                if name not in on_disk:
                    errors.append(f"{part.where}: FILES names {name}, which is not in src/{folder}")
        for name in sorted(on_disk):
            stem = pathlib.PurePath(name).stem
            named = [p for p in folder_parts if p.files and (name in p.files or stem + ".cpp" in p.files)]
            chosen = named[:1] or rest[:1]
            if not chosen:
                errors.append(f"src/{folder}/{name}: in no korv_library of src/{folder}/CMakeLists.txt")
                continue
            owner[f"{folder}/{name}"] = chosen[0]
            chosen[0].members.append(f"{folder}/{name}")
    for path in sorted((root / "src").glob("*/*")):
        rel = f"{path.parent.name}/{path.name}"
        if path.suffix in SOURCE_SUFFIXES and path.parent.name not in by_folder:
            errors.append(f"src/{rel}: its folder has no korv_library call")
    return owner


def check(root):
    errors = []
    layers = read_layers(root)
    parts = read_parts(root, layers, errors)
    owner = assign(root, parts, errors)
    for part in parts:
        used = set()
        for member in part.members:
            text = (root / "src" / member).read_text(errors="replace")
            folder = member.split("/")[0]
            for target in INCLUDE.findall(text):
                key = target if "/" in target else f"{folder}/{target}"
                if key not in owner:
                    continue  # not a header of src/ (system, tools)
                layer = owner[key].layer
                if layers.index(layer) > layers.index(part.layer):
                    errors.append(f"src/{member} ({part.layer}) includes {target} of the higher layer {layer}")
                elif layer != part.layer:
                    used.add(layer)
        if part.members:  # a part whose files have not landed yet declares what they will need
            for layer in sorted(used - part.deps, key=layers.index):
                errors.append(f"{part.where}: includes headers of {layer} but DEPS does not name it")
            for layer in sorted(part.deps - used, key=layers.index):
                errors.append(f"{part.where}: DEPS names {layer} but no file includes a header of it")
    return errors


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    errors = check(root)
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"layer check: {len(errors)} problem(s)", file=sys.stderr)
        return 1
    print("layer check: every include goes down or stays in its layer; every DEPS matches")
    return 0


if __name__ == "__main__":
    sys.exit(main())
