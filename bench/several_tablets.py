#!/usr/bin/env python3
"""The helper serving several tablets at once, for one or more builds side by side.

  bench/several_tablets.py [--counts 0,1,8,32] [--ticks N] [--rounds R] [LABEL=]HELPER...

HELPER is a helper executable or the build folder holding it (give today's main and a
branch to compare). Each run starts a fresh helper with n loopback tablets advertised on
the namespace's own Avahi daemon (discovery runs as for a user), waits until every tablet
has its first snapshot, then watches N status ticks (2 s each). Builds alternate within
each count and round (A B A B), so the machine's drift lands in all of them.

Printed per build and count (medians over the rounds):
- cpu/tick: the helper's CPU time per 2 s, every thread counted (schedstat).
- last status: from the tick to the last tablet's `status`. The tick is the uptime the
  status carries (/proc/uptime, read at the tick, floored to 10 ms, so this reads up to
  10 ms long); the arrival is taken on the same clock.
- the goal cost(32) - cost(0) <= 1.1 x 32 x (cost(1) - cost(0)), where cost(n) is cpu/tick.

Then, with two tablets: how much later tablet B's `status` arrives while tablet A pulls a
64 MiB video in 1 MiB range reads (32 in flight, as a player reading ahead does), against
the same helper without the transfer: the median delay, and the worst tick's. Goal: at
most 100 ms later, judged on the worst tick.

Runs as root in namespaces of its own (bench/loopback_rig.py).
"""

import argparse
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loopback_rig as rig  # noqa: E402

TICK_SECONDS = 2.0
PING = b'{"v":1,"msg":{"ping":{}}}\n'
PING_EVERY = 5.0  # the helper drops a tablet silent for 15 s
MiB = 1024 * 1024
VIDEO_BYTES = 64 * MiB
IN_FLIGHT = 32


class Fleet:
    """A fresh helper and n tablets, all linked."""

    def __init__(self, binary, key_hex, count, tag):
        self.tablets = [rig.Tablet(key_hex, f"{tag}-{i}", keep=("status",)) for i in range(count)]
        self.reader = rig.Tablets(self.tablets)
        self.helper = rig.Helper(binary)
        self.next_ping = time.monotonic()
        # The snapshot of a ready link ends with the music-app state.
        if not self.wait_until(lambda: all(t.count("musicApp") >= 1 for t in self.tablets), 120):
            linked = sum(1 for t in self.tablets if t.count("musicApp"))
            self.close()
            raise RuntimeError(f"{binary}: only {linked} of {count} tablets linked")
        self.run(4.0)

    def pings(self):
        if time.monotonic() >= self.next_ping:
            for tablet in self.tablets:
                tablet.send(PING)
            self.next_ping += PING_EVERY

    def wait_until(self, condition, seconds):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                return False
            self.pings()
            self.reader.pump(0.05)
        return True

    def run(self, seconds, each=None):
        """Pumps output and pings for this long, calling `each` every 0.25 s."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.pings()
            self.reader.pump(min(0.25, max(0.0, end - time.monotonic())))
            if each:
                each()

    def close(self):
        self.helper.close()
        self.reader.close()


def status_latencies(tablets, since):
    """Per tick after `since`: seconds from the tick to the first and the last tablet's
    status, for the ticks every tablet received."""
    arrivals = {}
    for tablet in tablets:
        for at, _, line in tablet.kept:
            if at < since:
                continue
            uptime = json.loads(line)["msg"]["status"]["_0"].get("uptime")
            if uptime is not None:
                arrivals.setdefault(uptime, []).append(at)
    return [(min(times) - tick, max(times) - tick) for tick, times in sorted(arrivals.items())
            if len(times) == len(tablets)]


def watch_ticks(binary, key_hex, count, ticks):
    fleet = Fleet(binary, key_hex, count, f"n{count}")
    try:
        meter = rig.CpuMeter(fleet.helper.pid)
        since = rig.now()
        seconds = ticks * TICK_SECONDS
        fleet.run(seconds, meter.sample)
        meter.sample()
        latencies = status_latencies(fleet.tablets, since) if count else []
        return {"cpu_ms_per_tick": meter.total_ns / 1e6 / (seconds / TICK_SECONDS),
                "last_ms": rig.median([last for _, last in latencies]) * 1000 if latencies else float("nan"),
                "ticks_seen": len(latencies)}
    finally:
        fleet.close()


def range_requests(path):
    return [('{"v":1,"msg":{"readRange":{"path":%s,"offset":%d,"length":%d}}}\n'
             % (json.dumps(path), offset, MiB)).encode() for offset in range(0, VIDEO_BYTES, MiB)]


def transfer_delay(binary, key_hex, ticks):
    """B's tick-to-status delays without and during A's transfers."""
    fleet = Fleet(binary, key_hex, 2, "pair")
    try:
        puller, watcher = fleet.tablets
        videos = os.path.join(fleet.helper.user_home, "Videos")
        os.makedirs(videos, exist_ok=True)
        video = os.path.join(videos, "clip.mp4")
        with open(video, "wb") as f:
            f.write(os.urandom(VIDEO_BYTES))
        seconds = ticks * TICK_SECONDS
        quiet_since = rig.now()
        fleet.run(seconds)
        quiet = status_latencies([watcher], quiet_since)

        requests = range_requests(video)
        state = {"sent": 0, "answered_before": puller.count("rangeData"), "transfers": 0}

        def pull():
            answered = puller.count("rangeData") - state["answered_before"]
            while state["sent"] < len(requests) and state["sent"] - answered < IN_FLIGHT:
                puller.send(requests[state["sent"]])
                state["sent"] += 1
            if answered >= len(requests):
                state["transfers"] += 1
                state["answered_before"] += len(requests)
                state["sent"] = 0

        busy_since = rig.now()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            fleet.pings()
            pull()
            fleet.reader.pump(0.005)
        busy = status_latencies([watcher], busy_since)
        return {"quiet_ms": rig.median([last for _, last in quiet]) * 1000,
                "busy_ms": rig.median([last for _, last in busy]) * 1000,
                "busy_max_ms": max(last for _, last in busy) * 1000 if busy else float("nan"),
                "transfers": state["transfers"], "ticks": len(busy)}
    finally:
        fleet.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("helpers", nargs="+", metavar="[LABEL=]HELPER")
    parser.add_argument("--counts", default="0,1,8,32")
    parser.add_argument("--ticks", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=2)
    args = parser.parse_args()
    counts = [int(c) for c in args.counts.split(",")]
    rig.enter_private_network()

    builds = rig.builds(args.helpers)
    print(f"load average at start: {rig.machine_load()}")
    print(f"{args.ticks} status ticks per run, {args.rounds} rounds, builds alternating")

    results = {(label, n): [] for label, _, _ in builds for n in counts}
    for round_ in range(1, args.rounds + 1):
        for n in counts:
            for label, binary, key_hex in builds:
                r = watch_ticks(binary, key_hex, n, args.ticks)
                results[(label, n)].append(r)
                print(f"  round {round_} {label:<10} n={n:<3} cpu/tick {r['cpu_ms_per_tick']:7.2f} ms  "
                      f"last status {r['last_ms']:6.1f} ms  ({r['ticks_seen']} ticks)", flush=True)

    print()
    print(f"{'helper':<10} " + " ".join(f"{'n=' + str(n):>22}" for n in counts) + "   goal")
    for label, _, _ in builds:
        cost = {n: rig.median([r["cpu_ms_per_tick"] for r in results[(label, n)]]) for n in counts}
        last = {n: rig.median([r["last_ms"] for r in results[(label, n)]]) for n in counts}
        cells = " ".join(f"{cost[n]:7.2f} ms {last[n]:6.1f} ms".rjust(22) for n in counts)
        verdict = ""
        if {0, 1, 32} <= set(counts):
            left, right = cost[32] - cost[0], 1.1 * 32 * (cost[1] - cost[0])
            verdict = f"{left:.1f} <= {right:.1f} {'ok' if left <= right else 'MISS'}"
        print(f"{label:<10} {cells}   {verdict}")
    print("(each cell: helper CPU per tick, tick to the last tablet's status)")

    print()
    print(f"tablet B's status while tablet A pulls a {VIDEO_BYTES // MiB} MiB video, {IN_FLIGHT} ranges in flight:")
    for round_ in range(1, args.rounds + 1):
        for label, binary, key_hex in builds:
            d = transfer_delay(binary, key_hex, args.ticks)
            delay = d["busy_ms"] - d["quiet_ms"]
            worst = d["busy_max_ms"] - d["quiet_ms"]
            print(f"  round {round_} {label:<10} quiet {d['quiet_ms']:6.1f} ms  during {d['busy_ms']:6.1f} ms "
                  f"(max {d['busy_max_ms']:6.1f})  delay {delay:6.1f} ms, worst {worst:6.1f} ms "
                  f"{'ok' if worst <= 100 else 'MISS'}  "
                  f"[{d['transfers']} transfers over {d['ticks']} ticks]", flush=True)
    print(f"load average at end: {rig.machine_load()}")


if __name__ == "__main__":
    main()
