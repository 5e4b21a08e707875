#!/usr/bin/env python3
"""in_folder_test.py IN_FOLDER: a part that IN_FOLDER runs leaves nothing in TMPDIR, however it
ends: with success, with a failure, whose status IN_FOLDER passes on, or killed as ctest kills a
part at its time limit, with SIGKILL to it and to every process that it started. Below its folder
the part leaves what vxcam's parts may leave: a path past PATH_MAX, a folder that no one may enter,
folders that are append-only and immutable where the filesystem takes them, and, when it is
killed, a process of another session that has the folder open."""

import ctypes
import os
import select
import signal
import subprocess
import sys
import tempfile

# The part's own folder, as common.sh makes it; it says "ready" once all is in place, and then ends
# with the status given, or waits to be killed.
PART = r"""
set -euo pipefail
cd "$(mktemp -d)"
for _ in {1..20}; do
  mkdir "$(printf 'd%.0s' {1..250})" && cd "$(printf 'd%.0s' {1..250})"
done
: >deep.jpg
cd ..
for _ in {1..19}; do cd ..; done
mkdir shut kept frozen
touch shut/a.jpg kept/a.jpg frozen/a.jpg
chmod 000 shut
chattr +a kept 2>/dev/null || true
chattr +i frozen 2>/dev/null || true
[ "$1" != killed ] || setsid sh -c 'read -r line' <&0 &
echo ready
[ "$1" != killed ] || read -r line
exit "$1"
"""

# What a test may wait for the remover, which removes the folder after a kill, to end.
BOUND_S = 30


def descendants(parent):
    """The processes below PARENT, as ctest finds them to kill them."""
    children = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                ppid = int(stat.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, frontier = [], [parent]
    while frontier:
        below = children.get(frontier.pop(), [])
        found += below
        frontier += below
    return found


def timed_out(signum, frame):
    sys.exit(f"the folder's remover has not ended within {BOUND_S} s")


def main():
    in_folder = sys.argv[1]
    # The remover, which leaves the part's tree, becomes this process's child, to be waited for.
    PR_SET_CHILD_SUBREAPER = 36
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("cannot wait for the folder's remover: " + os.strerror(ctypes.get_errno()))
    signal.signal(signal.SIGALRM, timed_out)
    faults = []
    for ending in ("0", "3", "killed"):
        with tempfile.TemporaryDirectory() as temporary:
            part = subprocess.Popen([in_folder, "bash", "-c", PART, "part", ending],
                                    env=dict(os.environ, TMPDIR=temporary),
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            signal.alarm(BOUND_S)
            said = part.stdout.readline()
            if said != b"ready\n":
                faults.append(f"the part that ends {ending} did not get ready: {said}")
            if ending == "killed":
                for process in [part.pid] + descendants(part.pid):
                    try:
                        os.kill(process, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
            status = part.wait()
            while True:
                try:
                    os.wait()
                except ChildProcessError:
                    break
            signal.alarm(0)
            expected = -signal.SIGKILL if ending == "killed" else int(ending)
            if status != expected:
                faults.append(f"the part that ends {ending} ended {status}")
            left = os.listdir(temporary)
            if left:
                faults.append(f"the part that ends {ending} left {left} in TMPDIR")
                subprocess.run(["chattr", "-R", "-a", "-i", temporary], stderr=subprocess.DEVNULL)
    if faults:
        sys.exit("\n".join(faults))


main()
