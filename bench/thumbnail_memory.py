#!/usr/bin/env python3
"""The helper's time and memory for the thumbnails of a folder of pictures, for one or more
builds side by side.

  bench/thumbnail_memory.py [--rounds R] [--pictures FOLDER] [LABEL=]HELPER...

HELPER is a helper executable or the build folder holding it. For each build and round a
fresh helper is linked to one loopback tablet, which asks for the thumbnails of 200
pictures at once (in requests of 60, as many as one request may name): 160 camera JPEGs of
4032x3024 and 40 screenshots (PNG) of 2560x1600, rendered on the helper's thumbnail pool.
Printed: the seconds until the last thumbnail arrived, the CPU seconds the helper's threads
used, its resident size when idle, its peak over the work (VmHWM, reset before it starts)
and its resident size 6 s after the last thumbnail. The builds take turns in each round, so
the machine's drift lands on all of them; a median row per build follows.

The pictures are made once (ffmpeg's test pattern, every frame different) into FOLDER
(default /tmp/kest-bench-pictures) and kept there for the next run. Runs as root in
namespaces of its own (bench/loopback_rig.py).
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loopback_rig as rig  # noqa: E402
from flood_memory import Linked  # noqa: E402

JPEGS = 160
SCREENSHOTS = 40
PER_REQUEST = 60  # the most paths one thumbnails request is answered for
AFTER_SECONDS = 6.0


def make_pictures(folder):
    """The pictures' paths, made first where missing."""
    os.makedirs(folder, exist_ok=True)
    kinds = [("photo-%03d.jpg", JPEGS, "4032x3024", ["-q:v", "3"]),
             ("screen-%03d.png", SCREENSHOTS, "2560x1600", [])]
    paths = []
    for pattern, count, size, options in kinds:
        wanted = [os.path.join(folder, pattern % (i + 1)) for i in range(count)]
        if not all(os.path.exists(p) for p in wanted):
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", f"testsrc2=size={size}:rate=1",
                            "-frames:v", str(count), *options, os.path.join(folder, pattern)], check=True)
        paths += wanted
    return paths


def requests(paths):
    lines = []
    for start in range(0, len(paths), PER_REQUEST):
        names = ",".join('"' + p.replace("\\", "\\\\").replace('"', '\\"') + '"' for p in paths[start:start + PER_REQUEST])
        lines.append(b'{"v":1,"msg":{"thumbnails":{"_0":[' + names.encode() + b"]}}}\n")
    return b"".join(lines)


def thumbnails(binary, key_hex, paths):
    linked = Linked(binary, key_hex, "thumbnails")
    try:
        helper, tablet, tablets = linked.helper, linked.tablet, linked.tablets
        idle = linked.settle()
        with open(f"/proc/{helper.pid}/clear_refs", "w", encoding="ascii") as f:
            f.write("5")  # the peak resident size starts again from the present one
        cpu = rig.CpuMeter(helper.pid)
        before = tablet.count("thumbnail")
        started = time.monotonic()
        tablet.send(requests(paths))
        deadline = started + 900
        while tablet.count("thumbnail") - before < len(paths):
            if time.monotonic() > deadline:
                raise RuntimeError(f"only {tablet.count('thumbnail') - before} of {len(paths)} thumbnails came")
            tablets.pump(0.2)
            cpu.sample()
        seconds = time.monotonic() - started
        cpu_seconds = cpu.sample() / 1e9
        peak = helper.status_kib("VmHWM")
        tablets.pump(AFTER_SECONDS)
        after = helper.status_kib("VmRSS")
        return [seconds, cpu_seconds, idle / 1024, peak / 1024, after / 1024]
    finally:
        linked.close()


def row(label, round_, values):
    seconds, cpu_seconds, idle, peak, after = values
    return (f"{label:<14} {round_:>6} | {seconds:>7.1f} {cpu_seconds:>7.1f} | "
            f"{idle:>7.1f} {peak:>7.1f} {after:>7.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("helpers", nargs="+", metavar="[LABEL=]HELPER")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--pictures", default="/tmp/kest-bench-pictures")
    args = parser.parse_args()
    paths = make_pictures(os.path.abspath(args.pictures))
    rig.enter_private_network()

    builds = rig.builds(args.helpers)
    print(f"load average at start: {rig.machine_load()}")
    print(f"{len(paths)} pictures ({JPEGS} JPEGs of 4032x3024, {SCREENSHOTS} PNGs of 2560x1600), "
          f"asked for at once in requests of {PER_REQUEST}")
    print()
    print(f"{'helper':<14} {'round':>6} | {'seconds':>7} {'cpu s':>7} | {'idle':>7} {'peak':>7} {'after':>7}  (MiB)")
    results = {label: [] for label, _, _ in builds}
    for round_ in range(1, args.rounds + 1):
        for label, binary, key_hex in builds:
            values = thumbnails(binary, key_hex, paths)
            results[label].append(values)
            print(row(label, round_, values), flush=True)
    if args.rounds > 1:
        for label, runs in results.items():
            print(row(label, "median", [rig.median(column) for column in zip(*runs)]))
    print(f"load average at end: {rig.machine_load()}")


if __name__ == "__main__":
    main()
