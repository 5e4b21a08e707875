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


faults = []
for top in tops:
    for path in (root / top).rglob("*"):
        if path.suffix not in (".h", ".cpp") or not owner(path):
            continue
        for included in re.findall(r'#include "([^"]+)"', path.read_text()):
            target = owner(root / included)
            outside = included.split("/")[0] not in tops + ("vxcam",)
            if outside or (target and target not in reach[owner(path)]):
                faults.append(f"{path.relative_to(root)} may not include {included}")
sys.exit("\n".join(faults) or None)
