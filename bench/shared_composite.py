#!/usr/bin/env python3
"""One picture for two engines: plays the sample project's 4K canvas (its source live, a new
1080p frame every frame period) to its SDI output on the simulated card alone, then to that
output and an NDI output of the same canvas at the same size (through the stand-in runtime),
and compares the CPU time the process used. Outputs of one canvas at one size share one
composite per slot, so the second costs little more than the first.

    bench/shared_composite.py [--build DIR] [--seconds S]

Prints both runs' frame rates and CPU shares and their ratio (target: 1.2 or less); exits
with 0 when the ratio is within it and every output holds 29.97 fps within 1 %.
"""
import argparse
import json
import os
import subprocess
import tempfile
import uuid
from pathlib import Path

import play_stats

WARM_UP_SECONDS = 4
TARGET_RATIO = 1.2


def projects(cli, folder):
    sample = folder / "sample.tvrn"
    subprocess.run([str(cli), "sample", "-o", str(sample)], check=True,
                   stdout=subprocess.DEVNULL)
    project = json.loads(sample.read_text())
    card = next(o for o in project["outputs"] if o["type"] == "sdi_output")
    card["is_live"] = True
    route = next(r for r in project["routes"] if r["output_id"] == card["id"])
    alone = folder / "card-alone.tvrn"
    alone.write_text(json.dumps(project))
    network = {"id": str(uuid.uuid4()).upper(), "name": "Beside the card", "type": "ndi_output",
               "is_enabled": True, "is_live": True, "is_placeholder": False,
               "resolution": dict(card["resolution"])}
    project["outputs"].append(network)
    project["routes"].append({"id": str(uuid.uuid4()).upper(), "canvas_id": route["canvas_id"],
                              "output_id": network["id"]})
    both = folder / "card-and-network.tvrn"
    both.write_text(json.dumps(project))
    return alone, both, len(project["sources"])


def play(build, project, sources, seconds, folder):
    stats = folder / (project.stem + ".jsonl")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", NDI_STANDIN_KEEP_PIXELS="0",
               TAVORIN_NDI_LIB_PATH=str(build / "tests/support/ndi_standin/libndi_standin.so"),
               TAVORIN_DECKLINK_DRIVER=str(build / "lib/tavorin/libtavorin_decklink_sim.so"),
               TAVORIN_LOG_PATH=str(folder / "tavorin.log"))
    subprocess.run([str(build / "src/cli/tavorin-cli"), "play", str(project), "--duration",
                    str(WARM_UP_SECONDS + seconds), "--stats", str(stats),
                    "--synthetic-sources", str(sources)],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    lines = [json.loads(line) for line in stats.read_text().splitlines()]
    start, end = play_stats.line_at(lines, WARM_UP_SECONDS), lines[-1]
    return play_stats.rates(start, end), play_stats.cpu_share(start, end)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=play_stats.default_build_dir())
    parser.add_argument("--seconds", type=int, default=10)
    args = parser.parse_args()
    build = Path(args.build)
    folder = Path(tempfile.mkdtemp(prefix="tavorin-shared-composite-"))
    alone, both, sources = projects(build / "src/cli/tavorin-cli", folder)
    print(f"load average {' '.join(play_stats.load_average())}")
    results = {}
    for name, project in (("SDI alone", alone), ("SDI + NDI", both)):
        fps, cpu = play(build, project, sources, args.seconds, folder)
        results[name] = (fps, cpu)
        rates = ", ".join(f"{output} {rate:.3f} fps" for output, rate in fps.items())
        print(f"{name:10s} CPU {cpu * 100:5.1f} %   {rates}")
    ratio = results["SDI + NDI"][1] / results["SDI alone"][1]
    holds = all(play_stats.within(rate, 0.01) for fps, _ in results.values()
                for rate in fps.values())
    print(f"CPU of both against the card alone: {ratio:.2f}x (target {TARGET_RATIO}x); every "
          f"output within 1 % of 29.97 fps: {'yes' if holds else 'no'}; load average "
          f"{' '.join(play_stats.load_average())}")
    return 0 if ratio <= TARGET_RATIO and holds else 1


if __name__ == "__main__":
    raise SystemExit(main())
