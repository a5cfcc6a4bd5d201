#!/usr/bin/env python3
"""The helper's memory when a tablet turns hostile, for one or more builds side by side.

  bench/flood_memory.py [--lines N] [--rounds R] [LABEL=]HELPER...

HELPER is a helper executable or the build folder holding it (give today's main and a
branch to compare). Two phases, each with a fresh helper linked to one loopback tablet:

- flood: the tablet sends one 70 MiB line without a line feed; the helper cuts the link at
  its 64 MiB bound and links again. Printed: the resident size once linked and idle, and
  the peak resident size (VmHWM) over the flood. Goal: peak <= 160 MiB.
- hostile stream: the tablet sends N hostile lines of every message case (72 of them of
  1 to 5 MB, bench/hostile_lines.py) and ten previews of a 1.5 MB file, each of which the
  helper keeps as a transfer for 180 s. Printed: the resident size before, after the
  stream has settled, the bytes the transfers hold, and what stays beyond both. Goal: at
  most 10 MB beyond idle plus the transfers.

Runs as root in namespaces of its own (bench/loopback_rig.py). Memory needs no A/B
alternation; --rounds repeats each phase and prints every round.
"""

import argparse
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostile_lines  # noqa: E402
import loopback_rig as rig  # noqa: E402

MiB = 1024 * 1024
FLOOD_BYTES = 70 * MiB
PREVIEWS = 10
PREVIEW_BYTES = 1_500_000
PACE_LINES = 50  # a ping after every this many lines, its pong awaited


class Linked:
    """A fresh helper and one tablet, linked."""

    def __init__(self, binary, key_hex, name):
        self.tablet = rig.Tablet(key_hex, name, keep=("pong", "previewData"))
        self.tablets = rig.Tablets([self.tablet])
        self.helper = rig.Helper(binary)
        # The snapshot of a ready link ends with the music-app state.
        if not self.tablets.wait_until(lambda: self.tablet.count("musicApp") >= 1, 60):
            self.close()
            raise RuntimeError(f"{binary} did not link")
        self.settle()

    def settle(self, seconds=4.0):
        """Lets the start-up work and the first pushes finish, then waits until the
        resident size holds still for a second."""
        self.tablets.pump(seconds)
        last = self.helper.status_kib("VmRSS")
        for _ in range(20):
            self.tablets.pump(1.0)
            current = self.helper.status_kib("VmRSS")
            if abs(current - last) < 256:
                return current
            last = current
        return last

    def ping(self, seconds=120):
        answered = self.tablet.count("pong")
        self.tablet.send(b'{"v":1,"msg":{"ping":{}}}\n')
        return self.tablets.wait_until(lambda: self.tablet.count("pong") > answered, seconds)

    def close(self):
        self.helper.close()
        self.tablets.close()


def flood(binary, key_hex):
    linked = Linked(binary, key_hex, "flood")
    try:
        idle = linked.helper.status_kib("VmRSS")
        idle_peak = linked.helper.status_kib("VmHWM")
        links = linked.tablet.count("appList")
        linked.tablet.send(b'{"v":1,"msg":{"setClipboard":{"_0":{"text":"' + b"x" * FLOOD_BYTES)
        # Cut at the bound, the helper links again and sends a fresh snapshot.
        relinked = linked.tablets.wait_until(lambda: linked.tablet.count("appList") > links, 120)
        return {"idle": idle, "idle_peak": idle_peak, "peak": linked.helper.status_kib("VmHWM"),
                "relinked": relinked}
    finally:
        linked.close()


def hostile_stream(binary, key_hex, lines):
    linked = Linked(binary, key_hex, "hostile")
    try:
        documents = os.path.join(linked.helper.user_home, "Documents")
        os.makedirs(documents, exist_ok=True)
        previews = []
        for i in range(PREVIEWS):
            path = os.path.join(documents, f"large-{i}.bin")
            with open(path, "wb") as f:
                f.write(os.urandom(PREVIEW_BYTES))
            previews.append(b'{"v":1,"msg":{"preview":{"_0":"' + path.encode() + b'"}}}\n')
        idle = linked.settle()
        batches = [lines[i:i + PACE_LINES] for i in range(0, len(lines), PACE_LINES)]
        # The previews spread over the stream, one every so many batches.
        every = max(1, len(batches) // PREVIEWS)
        started = time.monotonic()
        for number, batch in enumerate(batches):
            data = b"".join(line + b"\n" for line in batch)
            if number % every == 0 and number // every < PREVIEWS:
                data += previews[number // every]
            linked.tablet.send(data)
            if not linked.ping():
                raise RuntimeError("the helper stopped answering pings")
        seconds = time.monotonic() - started
        after = linked.settle(6.0)
        held = transfer_bytes(linked.tablet)
        return {"idle": idle, "after": after, "held": held, "seconds": seconds}
    finally:
        linked.close()


def transfer_bytes(tablet):
    """The bytes of the transfers the helper announced to this tablet."""
    sizes = [re.search(rb'"transferSize":(\d+)', line) for _, kind, line in tablet.kept if kind == "previewData"]
    return sum(int(m.group(1)) for m in sizes if m)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("helpers", nargs="+", metavar="[LABEL=]HELPER")
    parser.add_argument("--lines", type=int, default=5200)
    parser.add_argument("--rounds", type=int, default=1)
    args = parser.parse_args()
    rig.enter_private_network()

    builds = rig.builds(args.helpers)
    lines = hostile_lines.hostile_lines(args.lines)
    large = sum(1 for line in lines if len(line) >= 1_000_000)
    print(f"load average at start: {rig.machine_load()}")
    print(f"flood: one line of {FLOOD_BYTES // MiB} MiB without a line feed; goal: peak <= 160 MiB")
    print(f"hostile stream: {len(lines)} lines ({large} of 1 MB or more, "
          f"{sum(map(len, lines)) / 1e6:.0f} MB in all) and {PREVIEWS} previews of {PREVIEW_BYTES / 1e6} MB; "
          f"goal: after - idle - transfers <= 10 MB")
    print()
    print(f"{'helper':<12} {'round':>5} | {'idle':>9} {'peak':>9} {'goal':>4} | "
          f"{'idle':>9} {'after':>9} {'transfers':>9} {'beyond':>9} {'goal':>4} {'took':>6}")
    for round_ in range(1, args.rounds + 1):
        for label, binary, key_hex in builds:
            f = flood(binary, key_hex)
            h = hostile_stream(binary, key_hex, lines)
            beyond_mb = (h["after"] - h["idle"]) * 1024 / 1e6 - h["held"] / 1e6
            print(f"{label:<12} {round_:>5} | {f['idle'] / 1024:>5.1f} MiB {f['peak'] / 1024:>5.1f} MiB "
                  f"{'ok' if f['peak'] <= 160 * 1024 and f['relinked'] else 'MISS':>4} | "
                  f"{h['idle'] / 1024:>5.1f} MiB {h['after'] / 1024:>5.1f} MiB {h['held'] / 1e6:>6.1f} MB "
                  f"{beyond_mb:>6.1f} MB {'ok' if beyond_mb <= 10 else 'MISS':>4} {h['seconds']:>5.0f}s",
                  flush=True)
    print(f"load average at end: {rig.machine_load()}")


if __name__ == "__main__":
    main()
