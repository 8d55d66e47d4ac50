#!/usr/bin/env python3
"""Native outputs on two screens: plays a 1080p canvas (its one source live, a new 1920 x 1080
frame every frame period) to two native outputs, one on each screen of one Xvfb server
(`Xvfb :N -screen 0 1920x1080x24 -screen 1 1920x1080x24`, started here on a free display
number), and reads `tavorin-cli play --stats`.

    bench/display_pacing.py [--build DIR] [--seconds S]

Xvfb has no vertical blank and its OpenGL is Mesa's software renderer: the outputs present
through shared memory (MIT-SHM) in the slots of the shared 29.97 Hz schedule
(TAVORIN_DISPLAY_PRESENTER=opengl|shm, passed through, forces a way). Checks, after a warm-up:
  - every output within 1 % of 29.97 pictures a second;
  - at most 2 % of the intervals between pictures above 1.5 frame periods, and the 99th
    percentile under 1.5 periods;
  - the CPU time per presented picture at most 2 memcpy of a 1080p frame (measured here in the
    same run): the player's CPU time with both outputs presenting, less that of the same
    player with both outputs on a display that is not connected (same sources, same drawing,
    nothing presented), divided by the pictures presented;
  - stopping (SIGTERM) ends the player, windows and all, within 0.5 s, and no window of it is
    left on the server.
Exits with 0 when every check holds.
"""
import argparse
import json
import os
import signal
import subprocess
import tempfile
import time
import uuid
from pathlib import Path

import play_stats

WARM_UP_SECONDS = 4
PERIOD_MS = 1001 / 30
FRAME_BYTES = 1920 * 1080 * 4


def new_id():
    return str(uuid.uuid4()).upper()


def project(devices):
    canvas, source = new_id(), new_id()
    outputs = [{"id": new_id(), "name": f"Screen {i + 1}", "type": "native_output",
                "is_enabled": True, "is_live": True, "is_placeholder": False,
                "device": device, "resolution": {"w": 1920, "h": 1080}}
               for i, device in enumerate(devices)]
    return {
        "schema_version": 1, "id": new_id(), "name": "Display pacing",
        "created_at": "2026-01-01T00:00:00.000Z", "updated_at": "2026-01-01T00:00:00.000Z",
        "canvases": [{"id": canvas, "name": "Wall", "origin": {"x": 0, "y": 0},
                      "pixel_width": 1920, "pixel_height": 1080, "rotation": 0,
                      "screen_mode": "single"}],
        "sources": [{"id": source, "name": "Live", "type": "placeholder", "pixel_width": 1920,
                     "pixel_height": 1080, "is_placeholder": True,
                     "placeholder_style": "color_bars"}],
        "mappings": [{"id": new_id(), "canvas_id": canvas, "source_id": source,
                      "rect": {"x": 0, "y": 0, "w": 1920, "h": 1080}, "allow_overflow": False}],
        "outputs": outputs,
        "routes": [{"id": new_id(), "canvas_id": canvas, "output_id": o["id"]} for o in outputs],
        "splits": [],
    }


class Xvfb:
    def __enter__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-nolisten", "tcp",
             "-screen", "0", "1920x1080x24", "-screen", "1", "1920x1080x24"],
            pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.display = ":" + numbers.readline().strip()
        if self.display == ":":
            raise SystemExit("Xvfb did not start")
        return self

    def __exit__(self, *_):
        self.process.terminate()
        self.process.wait(timeout=10)

    def top_level_windows(self):
        """Mapped windows on the roots of both screens."""
        count = 0
        for screen in (0, 1):
            tree = subprocess.run(["xwininfo", "-display", f"{self.display}.{screen}", "-root",
                                   "-children"], capture_output=True, text=True).stdout
            count += sum(1 for line in tree.splitlines() if line.strip().startswith("0x"))
        return count


def play(build, xvfb, devices, seconds, folder, name):
    path = folder / f"{name}.tvrn"
    path.write_text(json.dumps(project(devices)))
    stats = folder / f"{name}.jsonl"
    env = dict(os.environ, DISPLAY=xvfb.display, TAVORIN_LOG_PATH=str(folder / "tavorin.log"))
    env.pop("QT_QPA_PLATFORM", None)
    command = [str(build / "src/cli/tavorin-cli"), "play", str(path), "--stats", str(stats),
               "--synthetic-sources", "1"]
    player = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL)
    time.sleep(WARM_UP_SECONDS + seconds + 0.5)
    windows = xvfb.top_level_windows()
    started = time.monotonic()
    player.send_signal(signal.SIGTERM)
    player.wait(timeout=30)
    stop_seconds = time.monotonic() - started
    if player.returncode != 0:
        raise SystemExit(f"tavorin-cli play ended with {player.returncode}")
    lines = [json.loads(line) for line in stats.read_text().splitlines()]
    return lines, stop_seconds, windows, xvfb.top_level_windows()


def memcpy_seconds():
    """Median time of one memcpy of a 1080p frame, in seconds."""
    source, target = bytearray(os.urandom(FRAME_BYTES)), bytearray(FRAME_BYTES)
    times = []
    for _ in range(60):
        started = time.perf_counter()
        target[:] = source
        times.append(time.perf_counter() - started)
    return sorted(times)[len(times) // 2]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=play_stats.default_build_dir())
    parser.add_argument("--seconds", type=int, default=60)
    args = parser.parse_args()
    build = Path(args.build)
    folder = Path(tempfile.mkdtemp(prefix="tavorin-display-pacing-"))
    print(f"load average {' '.join(play_stats.load_average())}")
    ok = True
    with Xvfb() as xvfb:
        windows_before = xvfb.top_level_windows()
        lines, stop_seconds, windows_playing, windows_after = play(
            build, xvfb, ["display:1", "display:2"], args.seconds, folder, "shown")
        baseline, _, _, _ = play(build, xvfb, ["display:9", "display:9"], args.seconds, folder,
                                 "not-shown")
    print(f"load average after {' '.join(play_stats.load_average())}")
    for line in sorted({line.split("] ", 1)[1] for line in
                        (folder / "tavorin.log").read_text().splitlines() if " presents " in line}):
        print(line)
    start, end = play_stats.line_at(lines, WARM_UP_SECONDS), lines[-1]
    histograms = play_stats.intervals(lines[lines.index(start) + 1:])
    for name, fps in play_stats.rates(start, end).items():
        histogram = histograms.get(name, {})
        total = sum(histogram.values())
        long_share = sum(c for ms, c in histogram.items() if ms >= 1.5 * PERIOD_MS) / max(total, 1)
        p99 = play_stats.percentile_ms(histogram, 0.99)
        output = next(o for o in end["outputs"] if o["name"] == name)
        first = next(o for o in start["outputs"] if o["name"] == name)
        holds = (play_stats.within(fps, 0.01) and long_share <= 0.02
                 and p99 <= 1.5 * PERIOD_MS)
        ok = ok and holds
        print(f"{name}: {fps:.3f} pictures/s, {long_share * 100:.2f} % of {total} intervals above "
              f"1.5 periods, 99th percentile under {p99} ms, repeated "
              f"{output['framesRepeated'] - first['framesRepeated']}, dropped "
              f"{output['framesDropped'] - first['framesDropped']} "
              f"{'ok' if holds else 'FAILS'}")
    presented = sum(o["framesSent"] for o in end["outputs"]) - \
        sum(o["framesSent"] for o in start["outputs"])
    base_start = play_stats.line_at(baseline, WARM_UP_SECONDS)
    base_cpu = play_stats.cpu_share(base_start, baseline[-1])
    cpu = play_stats.cpu_share(start, end)
    span = end["seconds"] - start["seconds"]
    per_picture = (cpu - base_cpu) * span / max(presented, 1)
    copy = memcpy_seconds()
    ratio = per_picture / copy
    ok = ok and ratio <= 2
    print(f"CPU: {cpu * 100:.1f} % presenting, {base_cpu * 100:.1f} % with nothing presented; "
          f"{per_picture * 1000:.2f} ms per picture = {ratio:.2f} memcpy of a 1080p frame "
          f"({copy * 1000:.2f} ms) {'ok' if ratio <= 2 else 'FAILS'}")
    stopped = stop_seconds <= 0.5 and windows_after == windows_before
    ok = ok and stopped
    print(f"stop: {stop_seconds:.3f} s; top-level windows {windows_before} before, "
          f"{windows_playing} playing, {windows_after} after "
          f"{'ok' if stopped else 'FAILS'}")
    raise SystemExit(0 if ok else 1)


if __name__ == "__main__":
    main()
