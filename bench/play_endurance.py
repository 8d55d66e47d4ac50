#!/usr/bin/env python3
"""Endurance: plays the stress test (4 canvases, 8 outputs at 3840x2160, all live) with N of
its sources live (generated 1080p frames, a new one every frame period) for a given time, and
checks from the `--stats` lines:

  - every output within 1 % of 29.97 fps in every whole minute;
  - resident memory growing by at most 2 MB after the first minute: the lowest reading of each
    later minute against that of the second minute (the lowest, so that frames in flight at the
    moment of a reading do not count as growth; the highest readings are compared too, for
    information);
  - the number of open file descriptors constant after the first five seconds;
  - the 99th percentile of the intervals between consecutive frames of each output under 40 ms.

    bench/play_endurance.py [--build DIR] [--minutes M] [--synthetic-sources N]
    bench/play_endurance.py --stats-file FILE      (checks the lines of an earlier play)

Exits with 0 when every check passes. Prints one row a minute and the machine's load average:
other work on the machine takes from the figures.
"""

import argparse
import json

import play_stats

MIB = 1 << 20


def minute_rows(lines, minutes):
    rows = []
    for minute in range(minutes):
        inside = [l for l in lines if 60 * minute <= l["seconds"] <= 60 * (minute + 1) + 0.5]
        start, end = inside[0], inside[-1]
        fps = play_stats.rates(start, end)
        rows.append({
            "minute": minute + 1,
            "fps": fps,
            "cpu": play_stats.cpu_share(start, end),
            "rssLow": min(l["residentBytes"] for l in inside),
            "rssHigh": max(l["residentBytes"] for l in inside),
            "late": sum(o["framesLate"] for o in end["outputs"]) -
                    sum(o["framesLate"] for o in start["outputs"]),
        })
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=play_stats.default_build_dir())
    parser.add_argument("--minutes", type=int, default=10)
    parser.add_argument("--synthetic-sources", type=int, default=24)
    parser.add_argument("--stats-file")
    args = parser.parse_args()

    loads = {}
    if args.stats_file:
        with open(args.stats_file) as file:
            lines = [json.loads(line) for line in file]
        args.minutes = int(lines[-1]["seconds"] // 60)
    else:
        player = play_stats.Player(args.build)

        def note_load():
            loads[len(loads)] = play_stats.load_average()

        print(f"Playing the stress test with {args.synthetic_sources} live sources for "
              f"{args.minutes} min; load average {' '.join(play_stats.load_average())}",
              flush=True)
        lines = player.play(args.minutes * 60 + 1, args.synthetic_sources, note_load)
    rows = minute_rows(lines, args.minutes)

    print("minute  fps min .. max      late  CPU %   RSS low / high MB  load (1 min)")
    every_minute_holds = True
    for row in rows:
        fps = row["fps"].values()
        holds = all(play_stats.within(value, 0.01) for value in fps)
        every_minute_holds &= holds
        load = loads.get(min(len(loads) - 1, 60 * row["minute"]), ["?"])[0]
        print(f"{row['minute']:6d}  {min(fps):7.3f} .. {max(fps):7.3f}  {row['late']:5d}  "
              f"{row['cpu'] * 100:5.1f}  {row['rssLow'] / MIB:8.1f} / {row['rssHigh'] / MIB:7.1f}  "
              f"{load}{'' if holds else '  <- outside 1 %'}")

    baseline = rows[1] if len(rows) > 1 else rows[0]
    growth = max(r["rssLow"] for r in rows[1:] or rows) - baseline["rssLow"]
    peak_growth = max(r["rssHigh"] for r in rows[1:] or rows) - baseline["rssHigh"]
    descriptors = {l["openDescriptors"] for l in lines if l["seconds"] >= 5}
    histograms = play_stats.intervals([l for l in lines if l["seconds"] >= 5])
    p99 = {name: play_stats.percentile_ms(h, 0.99) for name, h in histograms.items()}
    worst = max(p99, key=p99.get)
    total = sum(sum(h.values()) for h in histograms.values())

    checks = [
        ("every output within 1 % of 29.97 fps in every minute", every_minute_holds),
        (f"RSS growth after the first minute {growth / MIB:+.2f} MB (lowest readings; "
         f"highest: {peak_growth / MIB:+.2f} MB), must be 2 MB or less", growth <= 2 * MIB),
        (f"open descriptors {sorted(descriptors)} constant", len(descriptors) == 1),
        (f"p99 frame interval under {p99[worst]} ms (worst output: {worst}; {total} intervals), "
         f"must be under 40 ms", p99[worst] <= 40),
    ]
    for text, passed in checks:
        print(f"{'PASS' if passed else 'FAIL'}  {text}")
    if not args.stats_file:
        print(f"Load average at the end: {' '.join(play_stats.load_average())}")
    return 0 if all(passed for _, passed in checks) else 1


if __name__ == "__main__":
    raise SystemExit(main())
