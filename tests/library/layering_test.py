#!/usr/bin/env python3
"""Every include of the library's code must follow the USES lists, and these must form no cycle."""

import graphlib
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
tops = ("platform", "engines", "models", "framework", "modules")

folders, uses = {}, {}
for top in tops:
    for path in (root / top).rglob("CMakeLists.txt"):
        for name, arguments in re.findall(r"vxcam_component\((\w+)([^)]*)\)", path.read_text()):
            folders[path.parent] = name
            uses[name] = set(arguments.partition("USES")[2].partition("SOURCES")[0].split())

reach = {}
for name in graphlib.TopologicalSorter(uses).static_order():
    reach[name] = {name}.union(*(reach[used] for used in uses.get(name, ())))


def owner(path):
    return next((folders[folder] for folder in path.parents if folder in folders), None)


def shared_header(path):
    """A header in a folder that has no target: it belongs to each target under its folder that
    includes it, and so may include only what each of them may."""
    top = path.parent.relative_to(root).parts[0]
    return path.suffix == ".h" and path.exists() and not owner(path) and top in tops


def check(path, origin, includer, seen):
    for included in re.findall(r'#include "([^"]+)"', path.read_text()):
        target, header = owner(root / included), root / included
        outside = included.split("/")[0] not in tops + ("vxcam",)
        if outside or (target and target not in reach[includer]):
            faults.append(f"{path.relative_to(root)} may not include {included}")
        elif shared_header(header):
            if header.parent not in origin.parents:
                faults.append(f"{path.relative_to(root)} may not include {included}")
            elif header not in seen:
                check(header, origin, includer, seen | {header})


faults = []
for top in tops:
    for path in (root / top).rglob("*"):
        if path.suffix in (".h", ".cpp") and owner(path):
            check(path, path, owner(path), {path})
sys.exit("\n".join(dict.fromkeys(faults)) or None)
