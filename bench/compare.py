"""Times the library beside what one would otherwise write with OpenCV, on the same frames."""

import argparse
import os
import re
import subprocess
import tempfile
import time

import cv2
import numpy as np

PORTRAIT = "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg"
CASCADE = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt2.xml"
THREADS = 4
random = np.random.default_rng(1)


# Scenes, as BGR pictures.


def collage(width, height):
    """Pieces of the portrait at many scales: detail everywhere, and nothing periodic."""
    photo = cv2.imread(PORTRAIT)[300:]
    scene = cv2.resize(photo, (width, height))
    side = width // 10
    for _ in range(400):
        piece = random.integers(100, 280)
        y, x = random.integers(0, np.array(photo.shape[:2]) - piece)
        top, left = random.integers(0, (height - side, width - side))
        tile = cv2.resize(photo[y : y + piece, x : x + piece], (side, side))
        scene[top : top + side, left : left + side] = np.rot90(tile, random.integers(4))
    return scene


def portrait(width, height):
    """The face is about a third of the picture's height."""
    photo = cv2.imread(PORTRAIT)
    photo = cv2.resize(photo, (photo.shape[1] * height // photo.shape[0], height))
    scene = collage(width, height)
    left = (width - photo.shape[1]) // 2
    scene[:, left : left + photo.shape[1]] = photo
    return scene


def shot(scene, gain=1.0, shift=(0, 0), degrees=0.0, noise=4):
    height, width = scene.shape[:2]
    motion = cv2.getRotationMatrix2D((width / 2, height / 2), degrees, 1)
    motion[:, 2] += shift
    moved = cv2.warpAffine(scene, motion, (width, height), borderMode=cv2.BORDER_REFLECT)
    grain = random.standard_normal(moved.shape, np.float32) * noise
    return np.clip(moved * np.float32(gain) + grain, 0, 255).astype(np.uint8)


def bracket(width, height):
    scene = collage(width, height)
    return [shot(scene, 0.5), shot(scene, 2.5, (14, -9))]


def burst(width, height):
    scene = collage(width, height)
    return [shot(scene, 1, random.uniform(-15, 15, 2), random.uniform(-0.2, 0.2)) for _ in range(5)]


def selfie(width, height):
    return [shot(portrait(width, height))]


def drifting_face(*_):
    scene = portrait(320, 240)
    return [shot(scene, shift=(20 * np.sin(i / 15), i / 10), noise=2) for i in range(90)]


# The peers.


def align_and_fuse(frames):
    frames = list(frames)
    cv2.createAlignMTB().process(frames, frames)
    cv2.createMergeMertens().process(frames)


def align_and_average(frames):
    height, width = frames[0].shape[:2]
    scale = 1000 / width
    small = [cv2.resize(cv2.cvtColor(f, cv2.COLOR_BGR2GRAY), None, fx=scale, fy=scale) for f in frames]
    corners = cv2.goodFeaturesToTrack(small[0], 400, 0.01, 10)
    total = frames[0].astype(np.uint16)
    for frame, copy in zip(frames[1:], small[1:]):
        moved, found, _ = cv2.calcOpticalFlowPyrLK(small[0], copy, corners, None)
        motion, _ = cv2.findHomography(moved[found == 1] / scale, corners[found == 1] / scale, cv2.RANSAC)
        total += cv2.warpPerspective(frame, motion, (width, height))
    cv2.convertScaleAbs(total, alpha=1 / len(frames))


def find_faces(frame, cascade=cv2.CascadeClassifier(CASCADE)):
    scale = 320 / frame.shape[1]
    gray = cv2.cvtColor(cv2.resize(frame, None, fx=scale, fy=scale), cv2.COLOR_BGR2GRAY)
    return [(face / scale).astype(int) for face in cascade.detectMultiScale(gray, 1.1)]


def find_and_smooth(frames):
    for x, y, width, height in find_faces(frames[0]):
        cv2.bilateralFilter(frames[0][y : y + height, x : x + width], 25, 40, 12)


def find_in_each(frames):
    for frame in frames:
        find_faces(frame)


# name: (frames, peer, the peer's threads, whether times are per frame)
CASES = {
    "hdr": (bracket, align_and_fuse, THREADS, False),
    "burst": (burst, align_and_average, THREADS, False),
    "burst2x": (burst, None, THREADS, False),
    "beautify": (selfie, find_and_smooth, THREADS, False),
    "detect": (drifting_face, find_in_each, 1, True),
    "track": (drifting_face, None, 1, True),
}


def to_nv21(bgr):
    ycrcb = cv2.cvtColor(bgr, cv2.COLOR_BGR2YCrCb)
    chroma = cv2.resize(ycrcb[..., 1:], None, fx=0.5, fy=0.5, interpolation=cv2.INTER_AREA)
    return ycrcb[..., 0].tobytes() + chroma.tobytes()


def time_library(timer, name, frames, repeats):
    """Milliseconds and peak memory in frames, untraced, and the stages' shares of the job's time
    from a second, traced run, so that the trace's own writing weighs on neither figure."""
    height, width = frames[0].shape[:2]
    with tempfile.NamedTemporaryFile(suffix=".nv21") as file:
        file.writelines(map(to_nv21, frames))
        file.flush()

        def run(environment):
            command = [timer, name, str(repeats), str(width), str(height), file.name]
            return subprocess.run(command, env=environment, capture_output=True, text=True, check=True)

        untraced = {key: value for key, value in os.environ.items() if key != "VXCAM_PERSIST_CAMERA_TRACE"}
        timed = run(untraced)
        traced = run(dict(os.environ, VXCAM_PERSIST_CAMERA_TRACE="1", VXCAM_VERBOSE="1"))
    words = timed.stdout.split()
    return float(words[0]), int(words[1]) / (width * height * 1.5), stage_shares(traced.stderr)


TRACE_LINE = re.compile(r"TRACE: (?:begin (?P<name>.+)|end), (?P<ns>\d+) ns, thread (?P<thread>\d+)$")


def stage_shares(log):
    """Each trace section's share of the time of the outermost sections, by its path of names, in
    the order in which they first began. A section counts where it ran on a job's own thread."""
    open_sections, totals, jobs = {}, {}, 0
    for line in log.splitlines():
        if not (match := TRACE_LINE.search(line)):
            continue
        stack = open_sections.setdefault(match["thread"], [])
        if match["name"] is not None:
            stack.append((match["name"], int(match["ns"])))
            totals.setdefault("/".join(name for name, _ in stack), 0)
        elif stack:
            path = "/".join(name for name, _ in stack)
            took = int(match["ns"]) - stack.pop()[1]
            totals[path] = totals.get(path, 0) + took
            jobs += took if not stack else 0
    return {path: took / jobs for path, took in totals.items() if "/" in path} if jobs else {}


def time_peer(peer, frames, threads, repeats):
    cv2.setNumThreads(threads)
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        peer(frames)
        times.append(time.perf_counter() - start)
    return 1000 * min(times)


def main():
    parser = argparse.ArgumentParser(prog="scripts/bench", description=__doc__)
    parser.add_argument("cases", nargs="*", metavar="CASE", help=", ".join(CASES))
    parser.add_argument("--size", default="4000x3000")
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--timer", default="build/release/vxcam_bench", help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if unknown := set(arguments.cases) - set(CASES):
        parser.error(f"no such case: {', '.join(unknown)}")

    print(f"{'case':10}{'ours, ms':>10}{'OpenCV, ms':>12}{'ratio':>8}{'peak memory, frames':>21}")
    shares = {}
    for name in arguments.cases or CASES:
        make_frames, peer, threads, per_frame = CASES[name]
        frames = make_frames(*map(int, arguments.size.split("x")))
        ours, memory, shares[name] = time_library(arguments.timer, name, frames, arguments.repeats)
        comparison = ""
        if peer:
            theirs = time_peer(peer, frames, threads, arguments.repeats) / (len(frames) if per_frame else 1)
            comparison = f"{theirs:12.1f}{ours / theirs:8.3f}"
        print(f"{name:10}{ours:10.1f}{comparison:20}{memory:21.1f}", flush=True)

    print("\nShares of each job's time, from the library's trace sections (a stage within another below it):")
    for name, stages in shares.items():
        for path, share in stages.items():
            depth = path.count("/") - 1
            print(f"{name:10}{'  ' * depth}{path.rsplit('/', 1)[1]:{40 - 2 * depth}}{100 * share:6.1f} %")


if __name__ == "__main__":
    main()
