#!/usr/bin/env python3
"""A wall across display nodes, on one machine: one planner (`tavorin-cli play`) and three
nodes (`tavorin-cli node`), each node on an Xvfb server of its own with one 1920 x 1080 screen,
the NDI stand-in of the test tree carrying frames between the processes through a shared folder.
The planner's 5760 x 1080 canvas (three live 1080p sources, a new frame every frame period) is
cut into three 1920 x 1080 segments, one per node screen.

    bench/display_nodes.py [--build DIR] [--seconds S]

Checks, after a warm-up:
  - every node shows 29.97 new frames a second within 1 %, with under 1 % repeated frames;
  - sampled together (the three nodes' status asked at once, ten times a second), the send
    timestamps of the frames on the three screens differ by at most one frame period in 99 %
    of the samples;
  - a node killed: its output is an error on the planner within 2 s (the planner's control
    API polled every 50 ms); the node started again: its screen shows frames again within 3 s,
    with nothing done on the planner.
Exits with 0 when every check holds.
"""
import argparse
import json
import os
import re
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request
import uuid
from pathlib import Path

import play_stats

WARM_UP_SECONDS = 5
PERIOD_TICKS = 333_667  # 1001/30000 s in 100 ns units
PANEL_W, PANEL_H = 1920, 1080
NODES = ("node-a", "node-b", "node-c")


def new_id():
    return str(uuid.uuid4()).upper()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Xvfb:
    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0",
             f"{PANEL_W}x{PANEL_H}x24"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.display = ":" + numbers.readline().strip()
        if self.display == ":":
            raise SystemExit("Xvfb did not start")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class Node:
    def __init__(self, cli, env, name):
        self.cli, self.env, self.name = cli, env, name
        self.xvfb = Xvfb()
        self.port = 0
        self.process = None

    def start(self):
        env = dict(self.env, DISPLAY=self.xvfb.display, QT_QPA_PLATFORM="xcb")
        self.process = subprocess.Popen(
            [str(self.cli), "node", "--name", self.name, "--control", f"127.0.0.1:{self.port}"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        for line in self.process.stdout:
            found = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", line)
            if found:
                self.port = int(found.group(1))
                break
        else:
            raise SystemExit(f"{self.name} did not start")
        threading.Thread(target=self.process.stdout.read, daemon=True).start()

    def kill(self):
        self.process.kill()
        self.process.wait(timeout=10)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self.xvfb.stop()


def get_json(port, path, token, timeout=1.0):
    request = urllib.request.Request(f"http://127.0.0.1:{port}{path}",
                                     headers={"Authorization": f"Bearer {token}"})
    with urllib.request.urlopen(request, timeout=timeout) as answer:
        return json.loads(answer.read())


def project(cli, folder):
    plain = folder / "plain.tvrn"
    subprocess.run([str(cli), "stress-test", "--canvases", "1", "--sources", "3", "--outputs",
                    "1", "-o", str(plain)], check=True, stdout=subprocess.DEVNULL)
    base = json.loads(plain.read_text())
    wall = folder / "wall.tvrn"
    subprocess.run([str(cli), "wall", "--rows", "1", "--columns", "3", "--panel",
                    f"{PANEL_W}x{PANEL_H}", "--output-type", "ndi_output", "-o", str(wall)],
                   check=True, stdout=subprocess.DEVNULL)
    data = json.loads(wall.read_text())
    canvas = data["canvases"][0]
    sources = base["sources"]
    for source in sources:
        source.update(pixel_width=PANEL_W, pixel_height=PANEL_H)
    data["sources"] = sources
    data["mappings"] = [
        {"id": new_id(), "canvas_id": canvas["id"], "source_id": source["id"],
         "allow_overflow": False, "rect": {"x": i * PANEL_W, "y": 0, "w": PANEL_W, "h": PANEL_H}}
        for i, source in enumerate(sources)]
    for output, name in zip(data["outputs"], NODES):
        output.update(device=f"node:{name}", port="Screen 1", is_live=True)
    path = folder / "nodes.tvrn"
    path.write_text(json.dumps(data, indent=2))
    return path, [o["name"] for o in data["outputs"]]


def sample_together(nodes, token):
    """Every node's screen 1 status, asked at once."""
    results = {}

    def ask(node):
        try:
            results[node.name] = get_json(node.port, "/api/v1/node/status", token)["screens"][0]
        except OSError:
            results[node.name] = None

    threads = [threading.Thread(target=ask, args=(node,)) for node in nodes]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def output_state(port, token, name):
    try:
        status = get_json(port, "/api/v1/status", token, timeout=0.5)
    except OSError:
        return None
    return next((o["state"] for o in status["outputs"] if o["name"] == name), None)


def wait_for(condition, limit):
    started = time.monotonic()
    while time.monotonic() - started < limit:
        if condition():
            return time.monotonic() - started
        time.sleep(0.05)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=play_stats.default_build_dir())
    parser.add_argument("--seconds", type=int, default=60)
    args = parser.parse_args()
    build = Path(args.build)
    cli = build / "src/cli/tavorin-cli"
    folder = Path(tempfile.mkdtemp(prefix="tavorin-display-nodes-"))
    shared = Path(tempfile.mkdtemp(prefix="tavorin-ndi-", dir="/dev/shm" if Path("/dev/shm").is_dir() else None))
    env = dict(os.environ, XDG_CONFIG_HOME=str(folder / "config"),
               TAVORIN_NDI_LIB_PATH=str(build / "tests/support/ndi_standin/libndi_standin.so"),
               NDI_STANDIN_SHARED_DIR=str(shared),
               TAVORIN_LOG_PATH=str(folder / "tavorin.log"))
    token = subprocess.run([str(cli), "control-token"], env=env, check=True, capture_output=True,
                           text=True).stdout.strip().split()[-1]
    env["TAVORIN_NODE_TOKEN"] = token
    print(f"load average {' '.join(play_stats.load_average())}")
    nodes = [Node(cli, env, name) for name in NODES]
    planner = None
    ok = True
    try:
        for node in nodes:
            node.start()
        path, outputs = project(cli, folder)
        control = free_port()
        planner_env = dict(env, QT_QPA_PLATFORM="offscreen",
                           TAVORIN_NODES=",".join(f"127.0.0.1:{n.port}" for n in nodes))
        planner = subprocess.Popen(
            [str(cli), "play", str(path), "--synthetic-sources", "3", "--control",
             f"127.0.0.1:{control}"], env=planner_env, stdout=subprocess.DEVNULL)
        time.sleep(WARM_UP_SECONDS)
        first = sample_together(nodes, token)
        started = time.monotonic()
        spreads = []
        while time.monotonic() - started < args.seconds:
            sample = sample_together(nodes, token)
            stamps = [s and s.get("timestampOnScreen") for s in sample.values()]
            if all(stamps):
                spreads.append(max(stamps) - min(stamps))
            time.sleep(0.1)
        span = time.monotonic() - started
        last = sample_together(nodes, token)
        print(f"load average {' '.join(play_stats.load_average())}")
        planner_status = get_json(control, "/api/v1/status", token)
        print("planner: " + ", ".join(f"{o['name']} {o['fps']:.2f} fps sent"
                                      for o in planner_status["outputs"]) +
              f"; {planner_status['process']['cpuPercent']:.0f} % CPU")
        for node in nodes:
            a, b = first[node.name], last[node.name]
            received = b["framesReceived"] - a["framesReceived"]
            dropped = b["framesDropped"] - a["framesDropped"]
            repeated = b["framesRepeated"] - a["framesRepeated"]
            shown = received - dropped
            rate = shown / span
            repeated_share = repeated / max(shown + repeated, 1)
            holds = play_stats.within(rate, 0.01) and repeated_share < 0.01
            ok = ok and holds
            print(f"{node.name}: {rate:.3f} frames/s shown, {repeated} repeated "
                  f"({repeated_share * 100:.2f} %), {dropped} dropped "
                  f"{'ok' if holds else 'FAILS'}")
        within = sum(1 for s in spreads if s <= PERIOD_TICKS) / max(len(spreads), 1)
        aligned = within >= 0.99 and len(spreads) > 0
        ok = ok and aligned
        worst = max(spreads, default=0) / 10_000
        print(f"alignment: {within * 100:.1f} % of {len(spreads)} samples within one frame period "
              f"(largest spread {worst:.1f} ms) {'ok' if aligned else 'FAILS'}")

        victim, name = nodes[2], outputs[2]
        victim.kill()
        to_error = wait_for(lambda: output_state(control, token, name) == "error", 10)
        victim.start()
        shown_before = None

        def showing_again():
            nonlocal shown_before
            try:
                screen = get_json(victim.port, "/api/v1/node/status", token)["screens"][0]
            except OSError:
                return False
            if screen["state"] != "showing":
                return False
            if shown_before is None:
                shown_before = screen["framesReceived"]
                return False
            return screen["framesReceived"] > shown_before

        back = wait_for(showing_again, 15)
        failure_ok = to_error is not None and to_error <= 2 and back is not None and back <= 3
        ok = ok and failure_ok
        print(f"node killed: error on the planner after "
              f"{'never' if to_error is None else f'{to_error:.2f} s'}; started again: frames on "
              f"its screen after {'never' if back is None else f'{back:.2f} s'} "
              f"{'ok' if failure_ok else 'FAILS'}")
    finally:
        if planner:
            planner.send_signal(signal.SIGTERM)
            planner.wait(timeout=30)
        for node in nodes:
            node.stop()
    raise SystemExit(0 if ok else 1)


if __name__ == "__main__":
    main()
