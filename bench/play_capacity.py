#!/usr/bin/env python3
"""Capacity: the largest number N of stress-test sources that may be live (generated 1080p
frames, a new one every frame period) while every output of the stress test (4 canvases,
8 outputs at 3840x2160, all live) holds 29.97 fps within 1 %, and the CPU that takes.

    bench/play_capacity.py [--build DIR] [--seconds S] [--warm-up S] [--max N]

Each trial plays for warm-up + S seconds and measures after the warm-up; N is found by
bisection, starting from the largest. The machine's load average is printed with every trial:
other work on the machine takes from the figures.
"""

import argparse

import play_stats


def trial(player, count, args):
    lines = player.play(args.warm_up + args.seconds, count)
    start = play_stats.line_at(lines, args.warm_up)
    end = lines[-1]
    fps = play_stats.rates(start, end)
    holds = all(play_stats.within(value, args.tolerance) for value in fps.values())
    cores = play_stats.cpu_share(start, end)
    print(f"N={count:3d}  fps {min(fps.values()):7.3f} .. {max(fps.values()):7.3f}  "
          f"CPU {cores * 100:5.1f} %  load {' '.join(play_stats.load_average())}  "
          f"{'holds' if holds else 'falls short'}", flush=True)
    return holds, cores


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=play_stats.default_build_dir())
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--warm-up", type=float, default=5)
    parser.add_argument("--max", type=int)
    parser.add_argument("--tolerance", type=float, default=0.01)
    args = parser.parse_args()

    player = play_stats.Player(args.build)
    highest = min(args.max if args.max is not None else player.source_count, player.source_count)
    results = {}
    holds_at = lambda n: results.setdefault(n, trial(player, n, args))[0]
    if holds_at(highest):
        best = highest
    elif not holds_at(0):
        best = None
    else:
        best, failing = 0, highest
        while failing - best > 1:
            middle = (best + failing) // 2
            best, failing = (middle, failing) if holds_at(middle) else (best, middle)
    if best is None:
        print("Not even N=0 holds 29.97 fps within 1 % on this machine now")
        return 1
    print(f"Capacity: N={best} live sources, CPU {results[best][1] * 100:.1f} % of one core")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
