"""Plays the stress-test project with `tavorin-cli play --stats` and reads the figures back.

Shared by play_capacity.py and play_endurance.py. The outputs send through the stand-in NDI
runtime of the test tree, told to keep no copy of the pixels, so that the figures are
Tavorin's own work.
"""

import json
import os
import subprocess
import tempfile
import time
from pathlib import Path

TARGET_FPS = 30000 / 1001


def default_build_dir():
    return Path(__file__).resolve().parent.parent / "build"


def load_average():
    return Path("/proc/loadavg").read_text().split()[:3]


class Player:
    def __init__(self, build_dir):
        build_dir = Path(build_dir)
        self.cli = build_dir / "src/cli/tavorin-cli"
        self.ndi = build_dir / "tests/support/ndi_standin/libndi_standin.so"
        for needed in (self.cli, self.ndi):
            if not needed.exists():
                raise SystemExit(f"{needed} is missing: build tavorin-cli and ndi_standin first")
        self.folder = Path(tempfile.mkdtemp(prefix="tavorin-play-"))
        self.project = self.folder / "stress-live.tvrn"
        self._write_live_stress_test()

    def _write_live_stress_test(self):
        plain = self.folder / "stress.tvrn"
        subprocess.run([str(self.cli), "stress-test", "-o", str(plain)], check=True)
        project = json.loads(plain.read_text())
        for output in project["outputs"]:
            output["is_live"] = True
        self.project.write_text(json.dumps(project, indent=2))
        self.source_count = len(project["sources"])

    def play(self, seconds, synthetic_sources, on_wait=None):
        """Plays for `seconds`; returns the stats lines, parsed."""
        stats = self.folder / "stats.jsonl"
        env = dict(os.environ, TAVORIN_NDI_LIB_PATH=str(self.ndi), NDI_STANDIN_KEEP_PIXELS="0",
                   TAVORIN_LOG_PATH=str(self.folder / "tavorin.log"), QT_QPA_PLATFORM="offscreen")
        command = [str(self.cli), "play", str(self.project), "--duration", str(seconds),
                   "--stats", str(stats), "--synthetic-sources", str(synthetic_sources)]
        with subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL) as player:
            while player.poll() is None:
                if on_wait:
                    on_wait()
                time.sleep(1)
        if player.returncode != 0:
            raise SystemExit(f"tavorin-cli play ended with {player.returncode}")
        return [json.loads(line) for line in stats.read_text().splitlines()]


def line_at(lines, seconds):
    """The first line written at or after `seconds`."""
    return next(line for line in lines if line["seconds"] >= seconds)


def rates(start, end):
    """Frames per second of each output between two lines, by name."""
    span = end["seconds"] - start["seconds"]
    before = {o["id"]: o["framesSent"] for o in start["outputs"]}
    return {o["name"]: (o["framesSent"] - before[o["id"]]) / span for o in end["outputs"]}


def cpu_share(start, end):
    """Cores' worth of CPU time the process used between two lines."""
    return (end["cpuSeconds"] - start["cpuSeconds"]) / (end["seconds"] - start["seconds"])


def within(fps, tolerance):
    return abs(fps - TARGET_FPS) <= tolerance * TARGET_FPS


def intervals(lines):
    """Counts of frame intervals by whole milliseconds, per output name, over `lines`."""
    counts = {}
    for line in lines:
        for output in line["outputs"]:
            histogram = counts.setdefault(output["name"], {})
            for ms, count in output["intervalsMs"]:
                histogram[ms] = histogram.get(ms, 0) + count
    return counts


def percentile_ms(histogram, fraction):
    """The whole millisecond below which `fraction` of the intervals end, rounded up."""
    total = sum(histogram.values())
    seen = 0
    for ms in sorted(histogram):
        seen += histogram[ms]
        if seen >= fraction * total:
            return ms + 1
    return 0
