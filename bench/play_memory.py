#!/usr/bin/env python3
"""Memory bounded by what is shown: the peak resident size of `tavorin-cli render` and `play`
for a 16384 × 16384 canvas and output with three 16384 × 16384 placeholder sources, once shown
as three 960 × 540 tiles and once each covering the whole canvas, and the time `play` takes to
end after SIGINT while the patterns are still being drawn.

    bench/play_memory.py [--build DIR] [--seconds S] [--limit-gb G]

Exits with 0 when every play stays within the limit (1.5 GB by default) and its output sent
frames: a play that shows nothing would need no memory.
"""

import argparse
import json
import os
import signal
import subprocess
import time
import uuid

import play_stats

SIDE = 16384
GB = 1e9


def new_id():
    return str(uuid.uuid4()).upper()


def huge_project(covering):
    canvas = {"id": new_id(), "name": "Huge", "origin": {"x": 0, "y": 0}, "pixel_width": SIDE,
              "pixel_height": SIDE, "rotation": 0, "screen_mode": "single"}
    sources, mappings = [], []
    for i in range(3):
        source = {"id": new_id(), "name": f"Bars {i + 1}", "type": "placeholder",
                  "is_placeholder": True, "pixel_width": SIDE, "pixel_height": SIDE,
                  "placeholder_style": "color_bars"}
        rect = ({"x": 0, "y": 0, "w": SIDE, "h": SIDE} if covering
                else {"x": 960 * i, "y": 0, "w": 960, "h": 540})
        sources.append(source)
        mappings.append({"id": new_id(), "canvas_id": canvas["id"], "source_id": source["id"],
                         "rect": rect, "allow_overflow": False})
    output = {"id": new_id(), "name": "Huge out", "type": "ndi_output", "device": "NDI",
              "frame_rate": 30, "is_enabled": True, "is_live": True, "is_placeholder": False,
              "resolution": {"w": SIDE, "h": SIDE}}
    return {"schema_version": 1, "id": new_id(), "name": "Huge placeholders",
            "created_at": "2026-01-01T00:00:00.000Z", "updated_at": "2026-01-01T00:00:00.000Z",
            "canvases": [canvas], "sources": sources, "mappings": mappings, "outputs": [output],
            "routes": [{"id": new_id(), "canvas_id": canvas["id"], "output_id": output["id"]}],
            "splits": []}


def peak_bytes(command, env, interrupt_after=None):
    """Runs `command`; returns its exit code, peak resident bytes and seconds from start (or from
    the SIGINT sent `interrupt_after` seconds in) to its end."""
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL)
    start = time.monotonic()
    if interrupt_after is not None:
        time.sleep(interrupt_after)
        start = time.monotonic()
        child.send_signal(signal.SIGINT)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    return child.returncode, usage.ru_maxrss * 1024, time.monotonic() - start


def frames_sent(stats):
    """Frames the output sent, by the last stats line (0 when none was written)."""
    lines = stats.read_text().splitlines() if stats.exists() else []
    return sum(o["framesSent"] for o in json.loads(lines[-1])["outputs"]) if lines else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=play_stats.default_build_dir())
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--limit-gb", type=float, default=1.5)
    args = parser.parse_args()

    player = play_stats.Player(args.build)
    env = dict(os.environ, TAVORIN_NDI_LIB_PATH=str(player.ndi), NDI_STANDIN_KEEP_PIXELS="0",
               TAVORIN_LOG_PATH=str(player.folder / "tavorin.log"), QT_QPA_PLATFORM="offscreen")
    cli = str(player.cli)
    within = True
    for name, covering in (("three 960x540 tiles", False), ("covering the canvas", True)):
        project = player.folder / f"huge-{'covering' if covering else 'tiles'}.tvrn"
        project.write_text(json.dumps(huge_project(covering), indent=1))
        rc, render_peak, render_time = peak_bytes(
            [cli, "render", str(project), "--output", "Huge out", "-o",
             str(player.folder / "out.png")], env)
        print(f"{name}: render exit {rc}, peak {render_peak / GB:.2f} GB, {render_time:.1f} s",
              flush=True)
        stats = player.folder / "stats.jsonl"
        stats.unlink(missing_ok=True)
        rc, play_peak, play_time = peak_bytes(
            [cli, "play", str(project), "--duration", str(args.seconds), "--stats", str(stats)],
            env)
        sent = frames_sent(stats)
        print(f"{name}: play {args.seconds:g} s exit {rc}, peak {play_peak / GB:.2f} GB, "
              f"{sent} frames sent, ended after {play_time:.1f} s", flush=True)
        rc, _, stop_time = peak_bytes([cli, "play", str(project)], env, interrupt_after=1)
        print(f"{name}: SIGINT 1 s into play: exit {rc} after {stop_time:.2f} s", flush=True)
        within &= play_peak <= args.limit_gb * GB and sent > 0
    print(f"{'PASS' if within else 'FAIL'}  every play within {args.limit_gb:g} GB, "
          "sending frames")
    return 0 if within else 1


if __name__ == "__main__":
    raise SystemExit(main())
