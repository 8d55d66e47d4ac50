#!/usr/bin/env python3
"""Frame-sized allocations at steady state: plays the stress test (4 canvases, 8 outputs at
3840x2160, all live) with N of its sources live (generated 1080p frames, a new one every frame
period) with a counter of allocations of 1 MiB or more preloaded, and reports how many were
made per frame sent after the warm-up.

    bench/play_allocations.py [--build DIR] [--counter LIB] [--seconds S] [--synthetic-sources N]

The counter is build/bench/liblarge_allocation_counter.so unless --counter names another (so
that a program of another build can be measured with it). Exits with 0 when no frame-sized
allocation was made after the warm-up.
"""
import argparse
import os
import tempfile
from pathlib import Path

import play_stats

WARM_UP_SECONDS = 5


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=play_stats.default_build_dir())
    parser.add_argument("--counter")
    parser.add_argument("--seconds", type=int, default=15)
    parser.add_argument("--synthetic-sources", type=int, default=24)
    args = parser.parse_args()
    counter = Path(args.counter or Path(args.build) / "bench/liblarge_allocation_counter.so")
    if not counter.exists():
        raise SystemExit(f"{counter} is missing: build large_allocation_counter first")
    counts_file = Path(tempfile.mkdtemp(prefix="tavorin-allocations-")) / "counts.txt"
    os.environ["LD_PRELOAD"] = str(counter.resolve())
    os.environ["TAVORIN_ALLOCATION_COUNTS"] = str(counts_file)
    player = play_stats.Player(args.build)
    print(f"Playing the stress test with {args.synthetic_sources} live sources for "
          f"{WARM_UP_SECONDS + args.seconds} s; load average {' '.join(play_stats.load_average())}",
          flush=True)
    lines = player.play(WARM_UP_SECONDS + args.seconds, args.synthetic_sources)
    counts = {}
    for line in counts_file.read_text().splitlines():
        second, count = line.split()
        counts[int(second)] = int(count)
    start = play_stats.line_at(lines, WARM_UP_SECONDS)
    end = lines[-1]
    sent = sum(o["framesSent"] for o in end["outputs"]) - sum(
        o["framesSent"] for o in start["outputs"])
    # The counter's seconds run from the program's start, as the stats' do (give or take the
    # start-up); the last second, with the ending, is left out.
    allocations = sum(n for s, n in counts.items()
                      if WARM_UP_SECONDS <= s < int(end["seconds"]))
    fps = play_stats.rates(start, end)
    print(f"fps {min(fps.values()):.3f} .. {max(fps.values()):.3f}; "
          f"CPU {play_stats.cpu_share(start, end) * 100:.1f} %")
    print(f"after the warm-up: {sent} frames sent, {allocations} allocations of 1 MiB or more, "
          f"{allocations / max(sent, 1):.3f} per frame; load average "
          f"{' '.join(play_stats.load_average())}")
    return 0 if allocations == 0 else 1


if __name__ == "__main__":
    raise SystemExit(main())
