#!/usr/bin/env python3
"""Remote control under load: the figures of the control server while the stress test plays
(4 canvases, 8 outputs at 3840x2160, all live, through the stand-in NDI runtime).

    bench/control_latency.py [--build DIR] [--requests N]

In one run of `tavorin-cli play --control 127.0.0.1:0 --stats`:
  1. the outputs' fps over 5 s with no client (the baseline),
  2. N GET /api/v1/status over one kept-alive connection: 50th and 99th percentile, and the
     outputs' fps meanwhile as a ratio of the baseline,
  3. POST .../live of a stopped output until the status shows its first frame sent,
  4. 500 PATCH of a mapping's rect within about a second, with a WebSocket client subscribed:
     the events it got, the most in any one second, whether the last carries the final
     rectangle, and the interface thread's CPU time per request (all it spends on the request,
     the commit and the events, beyond what it spends idle; it depends little on how busy the
     machine is).
"""

import argparse
import base64
import http.client
import json
import os
import socket
import struct
import subprocess
import threading
import time
from pathlib import Path

import play_stats


class Events:
    """A bare WebSocket client: identifies, then collects the server's text messages."""

    def __init__(self, port, token):
        self.sock = socket.create_connection(("127.0.0.1", port))
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                           f"Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            self.buffer += self.sock.recv(65536)
        self.buffer = self.buffer.split(b"\r\n\r\n", 1)[1]
        self.messages = []
        self.next()  # hello
        self.send({"type": "identify", "token": token})
        self.next()  # snapshot

    def send(self, message):
        payload = json.dumps(message).encode()
        mask = os.urandom(4)
        header = bytes([0x81, 0x80 | 126]) + struct.pack(">H", len(payload)) if len(payload) > 125 \
            else bytes([0x81, 0x80 | len(payload)])
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def next(self, timeout=None):
        self.sock.settimeout(timeout)
        while True:
            if len(self.buffer) >= 2:
                length = self.buffer[1] & 0x7F
                start = 2
                if length == 126:
                    length, start = struct.unpack(">H", self.buffer[2:4])[0], 4
                elif length == 127:
                    length, start = struct.unpack(">Q", self.buffer[2:10])[0], 10
                if len(self.buffer) >= start + length:
                    payload = self.buffer[start:start + length]
                    self.buffer = self.buffer[start + length:]
                    message = json.loads(payload)
                    message["at"] = time.monotonic()
                    return message
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise EOFError
            self.buffer += chunk


def main_thread_cpu_ms(pid):
    """CPU time the process's main (interface) thread has used, in milliseconds."""
    fields = Path(f"/proc/{pid}/task/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=play_stats.default_build_dir())
    parser.add_argument("--requests", type=int, default=1000)
    args = parser.parse_args()
    player = play_stats.Player(args.build)
    folder = player.folder
    stats = folder / "stats.jsonl"
    env = dict(os.environ, TAVORIN_NDI_LIB_PATH=str(player.ndi), NDI_STANDIN_KEEP_PIXELS="0",
               TAVORIN_LOG_PATH=str(folder / "tavorin.log"), QT_QPA_PLATFORM="offscreen",
               XDG_CONFIG_HOME=str(folder / "config"))
    project = json.loads(player.project.read_text())
    command = [str(player.cli), "play", str(player.project), "--duration", "120", "--stats",
               str(stats), "--control", "127.0.0.1:0"]
    with subprocess.Popen(command, env=env, stdout=subprocess.PIPE, text=True) as play:
        try:
            line = ""
            while not line.startswith("Remote control: "):
                line = play.stdout.readline()
            port = int(line.split()[2].rstrip("/").rsplit(":", 1)[1])
            token = json.loads((folder / "config/tavorin/control.json").read_text())["token"]
            headers = {"Authorization": f"Bearer {token}", "Content-Type": "application/json"}
            connection = http.client.HTTPConnection("127.0.0.1", port)

            def call(method, path, body=None):
                connection.request(method, path, body=json.dumps(body) if body is not None else None,
                                   headers=headers)
                response = connection.getresponse()
                return response.status, json.loads(response.read() or b"{}")

            def fps_between(t0, t1):
                lines = [json.loads(l) for l in stats.read_text().splitlines()]
                start = min(lines, key=lambda l: abs(l["seconds"] - t0))
                end = min(lines, key=lambda l: abs(l["seconds"] - t1))
                return play_stats.rates(start, end)

            def seconds_now():
                return json.loads(stats.read_text().splitlines()[-1])["seconds"]

            time.sleep(6)
            t0 = seconds_now()
            time.sleep(5)
            baseline = fps_between(t0, seconds_now())

            t1 = seconds_now()
            latencies = []
            for _ in range(args.requests):
                begin = time.perf_counter()
                status, _ = call("GET", "/api/v1/status")
                latencies.append((time.perf_counter() - begin) * 1000)
                assert status == 200
                time.sleep(0.004)  # stays under the 200 requests a second of one client
            time.sleep(1.5)
            during = fps_between(t1, seconds_now())
            latencies.sort()
            p50 = latencies[len(latencies) // 2]
            p99 = latencies[int(len(latencies) * 0.99) - 1]
            worst = min(during[name] / baseline[name] for name in baseline)
            print(f"GET status x{args.requests}: p50 {p50:.2f} ms, p99 {p99:.2f} ms; outputs "
                  f"{min(during.values()):.3f}..{max(during.values()):.3f} fps, lowest ratio to "
                  f"baseline {worst:.4f} (baseline {min(baseline.values()):.3f}.."
                  f"{max(baseline.values()):.3f})")

            name = project["outputs"][0]["name"]
            call("POST", f"/api/v1/outputs/{project['outputs'][0]['id']}/live", {"live": False})
            time.sleep(2)
            begin = time.perf_counter()
            call("POST", f"/api/v1/outputs/{project['outputs'][0]['id']}/live", {"live": True})
            first = None
            while first is None and time.perf_counter() - begin < 5:
                _, status = call("GET", "/api/v1/status")
                output = next(o for o in status["outputs"] if o["name"] == name)
                if output["framesSent"] > 0:
                    first = (time.perf_counter() - begin) * 1000
                time.sleep(0.005)
            print(f"POST live to first frame sent (status polled every 5 ms): "
                  f"{first:.1f} ms" if first is not None else "POST live: no frame within 5 s")

            idle_cpu = main_thread_cpu_ms(play.pid)
            time.sleep(2)
            idle_ms_per_second = (main_thread_cpu_ms(play.pid) - idle_cpu) / 2
            events = Events(port, token)
            got = []

            def collect():
                try:
                    while True:
                        message = events.next(timeout=2.0)
                        if message.get("event") == "projectChanged":
                            got.append(message)
                except (socket.timeout, TimeoutError, EOFError):
                    pass

            reader = threading.Thread(target=collect)
            reader.start()
            mapping = project["mappings"][0]
            cpu_before = main_thread_cpu_ms(play.pid)
            begin = time.monotonic()
            for i in range(500):
                status, _ = call("PATCH", f"/api/v1/mappings/{mapping['id']}",
                                 {"rect": {"x": i, "y": 0, "w": 640, "h": 360}})
                while time.monotonic() - begin < (i + 1) / 500:
                    time.sleep(0.0005)
                # Another connection each 190 requests keeps every client under its 200 a second.
                if i % 190 == 189:
                    connection.close()
                    connection = http.client.HTTPConnection("127.0.0.1", port)
            patched = time.monotonic() - begin
            cpu_per_request = (main_thread_cpu_ms(play.pid) - cpu_before
                               - idle_ms_per_second * patched) / 500
            reader.join()
            per_second = max(sum(1 for m in got if s <= m["at"] - got[0]["at"] < s + 1)
                             for s in [x / 10 for x in range(int((got[-1]["at"] - got[0]["at"]) * 10) + 1)])
            last = got[-1]["data"]["changed"]["mappings"][0]["rect"]
            print(f"500 PATCH rect sent in {patched:.2f} s: {len(got)} projectChanged events, at most "
                  f"{per_second} in any second; last rect x={last['x']} "
                  f"({'final' if last['x'] == 499 else 'NOT final'}); interface thread "
                  f"{cpu_per_request:.2f} ms CPU per request beyond its idle rate of "
                  f"{idle_ms_per_second:.0f} ms a second")
        finally:
            play.terminate()
            play.wait()
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
