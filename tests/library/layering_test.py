#!/usr/bin/env python3
"""Every include of the tree's code must follow the link lists of the targets that hold it.

Arguments: the source folder, and the build's targets.tsv, which cmake/targets.cmake writes with a
line for each target. A folder that has targets owns the code below it, down to the next such
folder, and may include its targets, what they link themselves (not what those pass on to their
users), and the headers alone of the targets that they name in HEADERS; a source that a target lists
is held to that target alone. What include/vxcam holds, anyone may include, and it includes only
itself. Two kinds of header are read in the context of the file that includes them, so that what
they include must suit it:
- a header in a folder without targets, such as modules/image_data.h, which the targets below its
  folder share, and those that link or name one of them;
- a test program's header, such as a fixture, which the other test programs may share.
Before the tree, the test checks itself: each include of WRONG, added alone, must be refused, and so
must, for each folder of targets that holds code, one include out of it into a folder that it does
not link and one into it from a folder that does not link it. Each is to be refused for itself or
for what its header includes, and each names a file of the tree or a header named without a
folder, from outside it."""

import graphlib
import os
import pathlib
import re
import sys

# Each row adds one include that breaks the layering, into or out of one folder of code.
WRONG = [
    ("framework/core/frame_dump.cpp", "models/makeup/crescent.inc"),
    ("engines/face/detector/cascade/models.cpp", "models/makeup/crescent.inc"),
    ("models/makeup/crescent.inc", "engines/common/plane.h"),
    ("platform/host/log.cpp", "framework/core/allocation.h"),
    ("engines/common/bands.cpp", "engines/face/kit/angle.h"),
    ("engines/face/kit/angle.cpp", "engines/beauty/api/beautifier.h"),
    ("engines/hdr/aligner.cpp", "engines/superphoto/merge/bayer_merge.h"),
    ("engines/superphoto/merge/bayer_merge.cpp", "engines/face/kit/angle.h"),
    ("engines/beauty/api/beautifier.cpp", "modules/hdr/device_hdr.h"),
    ("engines/hdr/aligner.cpp", "framework/core/allocation.h"),
    ("engines/common/bands.cpp", "modules/image_data.h"),
    ("framework/core/frame_dump.cpp", "framework/service/admission.h"),
    ("framework/service/admission.cpp", "engines/common/bands.h"),
    ("framework/sensor/gyro_subscription.h", "modules/hdr/device_hdr.h"),
    ("modules/hdr/hdr_module.cpp", "modules/superphoto/engine_blocks.h"),
    ("modules/hdr/hdr_module.cpp", "standins/report.h"),
    ("include/vxcam/hdr.h", "engines/hdr/aligner.h"),
    ("standins/hdr/library.cpp", "modules/superphoto/engine_blocks.h"),
    ("standins/motion/library.cpp", "engines/hdr/aligner.h"),
    ("standins/pixels.h", "engines/hdr/aligner.h"),
    ("engines/common/bands.cpp", "standins/report.h"),
    ("examples/picture/picture.cpp", "framework/core/allocation.h"),
    ("examples/vxcam/hdr.cpp", "framework/service/admission.h"),
    ("examples/vxcam/hdr.cpp", "tests/support/scenes.h"),
    ("engines/common/bands.cpp", "examples/picture/picture.h"),
    ("framework/core/frame_dump.cpp", "examples/vxcam/command.h"),
    ("tools/dataset/dataset.cpp", "modules/hdr/device_hdr.h"),
    ("tools/face_trainer/booster.cpp", "tools/engine_trial/engine_trial.h"),
    ("engines/beauty/api/beautifier.cpp", "tools/dataset/dataset.h"),
    ("bench/timer.cpp", "engines/hdr/aligner.h"),
    ("tests/support/scenes.cpp", "modules/hdr/device_hdr.h"),
    ("tests/support/scenes.cpp", "tests/engines/hdr/fixture.h"),
    ("engines/hdr/aligner.cpp", "tests/support/scenes.h"),
    ("framework/core/frame_dump.cpp", "tests/engines/hdr/fixture.h"),
    ("tests/engines/hdr/engine_test.cpp", "engines/superphoto/merge/bayer_merge.h"),
    ("tests/modules/watermark/watermark_module_test.cpp", "tests/engines/hdr/fixture.h"),
    ("tests/fuzz/hdr.cpp", "engines/superphoto/merge/bayer_merge.h"),
    ("engines/common/bands.cpp", "jpeglib.h"),
    # What a folder's links pass on is not its to include.
    ("engines/face/kit/angle.cpp", "platform/log.h"),
    ("modules/sfb/sfb_module.cpp", "models/makeup/crescent.inc"),
    ("engines/hdr/aligner.cpp", "models/face_detector/eye.inc"),
]

CODE = (".h", ".c", ".cpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


class Layering:
    def __init__(self, root, table):
        self.root, self.texts, self.folders, self.sources, self.contexts = root, {}, {}, {}, {}
        self.included_by = None
        kinds, links, passes, headers = {}, {}, {}, {}
        for line in table.read_text().splitlines():
            name, kind, folder, sources, linked, passed, named = line.split("\t")
            kinds[name], links[name], passes[name] = kind, set(linked.split()), set(passed.split())
            headers[name], folder = set(named.split()), pathlib.Path(folder)
            if folder != root:
                self.folders.setdefault(folder, []).append(name)
                for source in sources.split():
                    self.sources.setdefault(folder / source, []).append(name)
        # The library passes on nothing but its public headers.
        self.folders[root / "include"] = ["vxcamera_native_modules"]
        links["vxcamera_native_modules"] = set()
        self.tests = {folder for folder, names in self.folders.items()
                      if root / "tests" in folder.parents
                      and all(kinds[name] == "EXECUTABLE" for name in names)}

        # A cycle of links would make "one way" mean nothing.
        graphlib.TopologicalSorter({name: links[name] & kinds.keys() for name in kinds}).prepare()

        def passed(name, seen):
            if name not in seen:
                seen.add(name)
                for used in passes.get(name, ()):
                    passed(used, seen)
            return seen

        # A target may include the headers that lie beside the targets it reaches, and those in the
        # folders that it names. What those targets pass on to their users it reaches only by
        # linking it too.
        beside = {}
        for folder, names in self.folders.items():
            for name in names:
                beside[name] = {f for f in folder.parents if root in f.parents}
                beside[name] -= self.folders.keys()
        self.reach, self.passed, self.shared = {}, {}, {}
        for name in kinds:
            self.reach[name] = {name} | links[name] | (headers[name] & kinds.keys())
            self.passed[name] = set().union(*(passed(used, set()) for used in self.reach[name]))
            self.shared[name] = {root / folder for folder in headers[name] - kinds.keys()}
            self.shared[name].update(*(beside.get(reached, ()) for reached in self.reach[name]))

    def includes(self, path):
        if path not in self.texts:
            self.texts[path] = path.read_text()
        return [self.resolve(included) for included in INCLUDE.findall(self.texts[path])]

    def resolve(self, included):
        return self.root / ("include/" + included if included.startswith("vxcam/") else included)

    def owner(self, path):
        return next((folder for folder in path.parents if folder in self.folders), None)

    def check(self, path, origin, names, seen, faults):
        """Checks what path includes, where path is origin or a header that origin includes, against
        the targets that build origin."""
        if names not in self.contexts:
            self.contexts[names] = (set().union(*(self.reach[name] for name in names)),
                                    set().union(*(self.shared[name] for name in names)))
        reach, shared = self.contexts[names]
        for header in self.includes(path):
            target = self.owner(header)
            fault = f"{path.relative_to(self.root)} may not include {header.relative_to(self.root)}"
            if path != origin:
                fault += f" for {origin.relative_to(self.root)}"
            if not header.is_file():
                faults.append(fault + ", which is not the tree's")
            elif target == self.root / "include" or target and reach & set(self.folders[target]):
                continue
            elif self.shares(header, origin, shared):
                if header not in seen:
                    self.check(header, origin, names, seen | {header}, faults)
            else:
                faults.append(fault)

    def shares(self, header, origin, shared):
        """Whether origin may include a header that is read in its context."""
        target = self.owner(header)
        if target:
            return target in self.tests and self.owner(origin) in self.tests
        return header.parent in shared

    def faults(self, paths):
        faults = []
        for path in paths:
            folder = self.owner(path)
            if folder:
                names = tuple(self.sources.get(path) or self.folders[folder])
                self.check(path, path, names, {path}, faults)
            elif path.suffix in (".c", ".cpp") or not any(path.parent in f.parents
                                                           for f in self.folders):
                faults.append(f"{path.relative_to(self.root)} belongs to no target")
        return list(dict.fromkeys(faults))

    def crossings(self, tree):
        """For each folder of targets that holds code, an include out of it into a folder that it
        does not link, and one into it from a folder that does not link it: where there is one, a
        folder that the links pass on, which only the user's own link list keeps out."""
        files = {}
        for path in tree:
            if folder := self.owner(path):
                files.setdefault(folder, []).append(path)

        def targets(folder, table):
            return set().union(*(table[name] for name in self.folders[folder]))

        def apart(user, used):
            """Whether no rule lets the code of user include that of used."""
            return (used not in (user, self.root / "include")
                    and not targets(user, self.reach) & set(self.folders[used])
                    and not {user, used} <= self.tests)

        def nearest(pairs):
            return min(pairs, key=lambda pair: (
                not targets(pair[0], self.passed) & set(self.folders[pair[1]]), pair))

        def source(folder):
            """A file that nothing else includes, where the folder has one."""
            return min(files[folder], key=lambda path: (
                path.suffix not in (".c", ".cpp"), path.parent != folder, path))

        def header(folder):
            return min(files[folder], key=lambda path: (
                path.suffix in (".c", ".cpp"), path.parent != folder, path))

        rows = []
        for folder in sorted(files):
            _, used = nearest((folder, other) for other in files if apart(folder, other))
            rows.append((source(folder), header(used)))
            if folder != self.root / "include":
                user, _ = nearest((other, folder) for other in files if apart(other, folder))
                rows.append((source(user), header(folder)))
        return list(dict.fromkeys(tuple(str(path.relative_to(self.root)) for path in row)
                                  for row in rows))

    def includers(self, path, tree):
        """The files whose check reads path."""
        if self.included_by is None:
            self.included_by = {}
            for file in tree:
                for header in self.includes(file):
                    self.included_by.setdefault(header, set()).add(file)
        found, frontier = {path}, [path]
        while frontier:
            for file in self.included_by.get(frontier.pop(), set()) - found:
                found.add(file)
                frontier.append(file)
        return found


# The tree's code, outside what the build and git keep and the temporary folder, which may lie in the
# tree and hold, while the tests run beside this one, paths too long to walk.
def code(root):
    skipped = {root / "build", root / ".git"}
    if os.environ.get("TMPDIR"):
        skipped.add(pathlib.Path(os.environ["TMPDIR"]).resolve())
    files = []
    for folder, subfolders, names in os.walk(root):
        here = pathlib.Path(folder)
        subfolders[:] = [name for name in subfolders if here / name not in skipped]
        files += [here / name for name in names if pathlib.Path(name).suffix in CODE]
    return sorted(files)


root = pathlib.Path(sys.argv[1]).resolve()
layering, tree = Layering(root, pathlib.Path(sys.argv[2])), code(root)
faults = layering.faults(tree)
missed = []
for file, included in WRONG + layering.crossings(tree):
    path = root / file
    # A header from outside the tree is named without a folder, as the system's are.
    outside = layering.resolve(included) not in tree
    if path not in tree or outside and "/" in included:
        sys.exit(f"the wrong include of {included} into {file} names what is not in the tree")
    text = layering.texts[path]
    layering.texts[path] = f'#include "{included}"\n' + text
    # Refused for this include, or for what the header includes, read for the file.
    reason = f"{file} may not include {included}" + (", which is not the tree's" if outside else "")
    new = set(layering.faults(layering.includers(path, tree))) - set(faults)
    if not any(fault == reason or fault.startswith(reason + " for ")
               or fault.endswith(f" for {file}") for fault in new):
        missed.append(f"the test lets {file} include {included}")
    layering.texts[path] = text
sys.exit("\n".join(missed + faults) or None)
