#!/usr/bin/env python3
"""A wall from one canvas: plays a 5760x3240 canvas of nine live 1080p sources (generated
frames, a new one every frame period) cut into a 3x3 wall of 1920x1080 NDI outputs (through
the stand-in runtime, told to keep no copy), and, as the baseline measured in the same run, the
same canvas routed whole to one NDI output at 5760x3240. The wall's outputs share one composite
of the canvas per slot and each copies its part once, so the wall costs the baseline plus one
copy of the canvas per frame period: were each output to composite the canvas itself, it would
cost nine times the baseline.

    bench/wall_play.py [--build DIR] [--seconds S] [--counter LIB]

Prints both runs' frame rates and CPU shares and their ratio (target: 2.0 or less); with the
allocation counter (build/bench/liblarge_allocation_counter.so, or --counter) also the
allocations of 1 MiB or more per frame sent after the warm-up. Exits with 0 when the ratio is
within its target, every output holds 29.97 fps within 1 % and no frame-sized allocation was
counted.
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
TARGET_RATIO = 2.0
PANEL_W, PANEL_H = 1920, 1080


def new_id():
    return str(uuid.uuid4()).upper()


def ndi_output(name, width, height):
    return {"id": new_id(), "name": name, "type": "ndi_output", "is_enabled": True,
            "is_live": True, "is_placeholder": False, "resolution": {"w": width, "h": height}}


def projects(cli, folder):
    empty = folder / "empty.tvrn"
    subprocess.run([str(cli), "stress-test", "--canvases", "1", "--sources", "9", "--outputs",
                    "1", "-o", str(empty)], check=True, stdout=subprocess.DEVNULL)
    project = json.loads(empty.read_text())
    canvas = project["canvases"][0]
    canvas.update(pixel_width=3 * PANEL_W, pixel_height=3 * PANEL_H, name="Wall")
    cells = [(r, c) for r in range(3) for c in range(3)]
    for source, (r, c) in zip(project["sources"], cells):
        source.update(pixel_width=PANEL_W, pixel_height=PANEL_H)
    project["mappings"] = [
        {"id": new_id(), "canvas_id": canvas["id"], "source_id": source["id"],
         "allow_overflow": False,
         "rect": {"x": c * PANEL_W, "y": r * PANEL_H, "w": PANEL_W, "h": PANEL_H}}
        for source, (r, c) in zip(project["sources"], cells)]
    project["splits"] = []
    whole = dict(project)
    whole["outputs"] = [ndi_output("Whole", 3 * PANEL_W, 3 * PANEL_H)]
    whole["routes"] = [{"id": new_id(), "canvas_id": canvas["id"],
                        "output_id": whole["outputs"][0]["id"]}]
    wall = dict(project)
    wall["outputs"] = [ndi_output(f"Wall R{r + 1}C{c + 1}", PANEL_W, PANEL_H) for r, c in cells]
    wall["routes"] = []
    wall["splits"] = [{"id": new_id(), "canvas_id": canvas["id"], "allow_overlap": False,
                       "segments": [{"id": new_id(), "output_id": output["id"],
                                     "rect": {"x": c * PANEL_W, "y": r * PANEL_H, "w": PANEL_W,
                                              "h": PANEL_H}}
                                    for output, (r, c) in zip(wall["outputs"], cells)]}]
    paths = {}
    for name, content in (("whole canvas", whole), ("3x3 wall", wall)):
        paths[name] = folder / (name.replace(" ", "-") + ".tvrn")
        paths[name].write_text(json.dumps(content, indent=2))
    return paths


def play(build, project, seconds, folder, counter):
    stats = folder / (project.stem + ".jsonl")
    counts = folder / (project.stem + "-allocations.txt")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", NDI_STANDIN_KEEP_PIXELS="0",
               TAVORIN_NDI_LIB_PATH=str(build / "tests/support/ndi_standin/libndi_standin.so"),
               TAVORIN_LOG_PATH=str(folder / "tavorin.log"))
    if counter:
        env.update(LD_PRELOAD=str(counter.resolve()), TAVORIN_ALLOCATION_COUNTS=str(counts))
    subprocess.run([str(build / "src/cli/tavorin-cli"), "play", str(project), "--duration",
                    str(WARM_UP_SECONDS + seconds), "--stats", str(stats),
                    "--synthetic-sources", "9"],
                   env=env, check=True, stdout=subprocess.DEVNULL)
    lines = [json.loads(line) for line in stats.read_text().splitlines()]
    start, end = play_stats.line_at(lines, WARM_UP_SECONDS), lines[-1]
    allocations = None
    if counter:
        per_second = dict(map(int, line.split()) for line in counts.read_text().splitlines())
        allocations = sum(n for s, n in per_second.items()
                          if WARM_UP_SECONDS <= s < int(end["seconds"]))
    sent = sum(o["framesSent"] for o in end["outputs"]) - sum(
        o["framesSent"] for o in start["outputs"])
    return play_stats.rates(start, end), play_stats.cpu_share(start, end), allocations, sent


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=play_stats.default_build_dir())
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--counter")
    args = parser.parse_args()
    build = Path(args.build)
    counter = Path(args.counter or build / "bench/liblarge_allocation_counter.so")
    counter = counter if counter.exists() else None
    folder = Path(tempfile.mkdtemp(prefix="tavorin-wall-"))
    paths = projects(build / "src/cli/tavorin-cli", folder)
    print(f"load average {' '.join(play_stats.load_average())}")
    results = {}
    for name, project in paths.items():
        fps, cpu, allocations, sent = play(build, project, args.seconds, folder, counter)
        results[name] = (fps, cpu, allocations)
        rates = ", ".join(f"{rate:.3f}" for rate in fps.values())
        counted = "" if allocations is None else (
            f"; {allocations} allocations of 1 MiB or more in {sent} frames sent")
        print(f"{name:12s} CPU {cpu * 100:5.1f} %   fps {rates}{counted}", flush=True)
    ratio = results["3x3 wall"][1] / results["whole canvas"][1]
    holds = all(play_stats.within(rate, 0.01) for fps, _, _ in results.values()
                for rate in fps.values())
    no_allocations = all(a in (None, 0) for _, _, a in results.values())
    print(f"CPU of the wall against the whole canvas: {ratio:.2f}x (target {TARGET_RATIO}x); "
          f"every output within 1 % of 29.97 fps: {'yes' if holds else 'no'}; load average "
          f"{' '.join(play_stats.load_average())}")
    return 0 if ratio <= TARGET_RATIO and holds and no_allocations else 1


if __name__ == "__main__":
    raise SystemExit(main())
