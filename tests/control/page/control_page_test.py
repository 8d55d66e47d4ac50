#!/usr/bin/env python3
"""The control page in a real browser.

Plays a small project with `tavorin-cli play --control 127.0.0.1:0` (the stand-in NDI runtime),
opens the page in Debian's headless Chromium driven over the DevTools protocol (a pipe, no
download, no extra package), logs in with the token, switches the output "Side" live and waits
for its tile to show it, then checks with the HTTP API that the output is live. With
--screenshot PATH it also saves a phone-sized picture of the page.

Exit status: 0 passed, 1 failed, 77 skipped (no Chromium).
"""

import argparse
import base64
import fcntl
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

WIDTH, HEIGHT = 390, 844  # a phone


def project_json():
    canvas = "11111111-0000-4000-8000-000000000001"
    red = "22222222-0000-4000-8000-000000000001"
    bars = "22222222-0000-4000-8000-000000000002"
    stamp = "2026-01-01T00:00:00.000Z"

    def output(number, name, live):
        return {"id": f"33333333-0000-4000-8000-00000000000{number}", "name": name,
                "type": "ndi_output", "is_enabled": True, "is_live": live,
                "resolution": {"w": 320, "h": 180}}

    def source(ident, name, style):
        return {"id": ident, "name": name, "type": "placeholder", "pixel_width": 64,
                "pixel_height": 36, "placeholder_style": style, "is_placeholder": True}

    outputs = [output(1, "Main Wall", True), output(2, "Side", False)]
    return {
        "id": "44444444-0000-4000-8000-000000000001", "name": "Remote Demo", "schema_version": 1,
        "canvases": [{"id": canvas, "name": "Stage", "pixel_width": 1920, "pixel_height": 1080,
                      "origin": {"x": 0, "y": 0}, "rotation": 0}],
        "sources": [source(red, "Camera A", "color_bars"), source(bars, "Logo", "solid_red")],
        "mappings": [
            {"id": "55555555-0000-4000-8000-000000000001", "canvas_id": canvas, "source_id": red,
             "rect": {"x": 0, "y": 0, "w": 1920, "h": 1080}},
            {"id": "55555555-0000-4000-8000-000000000002", "canvas_id": canvas, "source_id": bars,
             "rect": {"x": 1500, "y": 60, "w": 360, "h": 200}}],
        "outputs": outputs,
        "routes": [{"id": f"66666666-0000-4000-8000-00000000000{i + 1}", "canvas_id": canvas,
                    "output_id": o["id"]} for i, o in enumerate(outputs)],
        "splits": [], "created_at": stamp, "updated_at": stamp,
    }


class DevTools:
    """The DevTools protocol over --remote-debugging-pipe: NUL-terminated JSON both ways."""

    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # Out of the way of 3 and 4, where the browser expects its ends of the pipes.
        reading = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
        writing = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
        os.close(to_browser_r)
        os.close(from_browser_w)
        to_browser_r, from_browser_w = reading, writing

        def wire():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(
            [chromium, "--headless=new", "--remote-debugging-pipe", "--no-sandbox",
             "--disable-gpu", "--no-first-run", "--no-default-browser-check",
             f"--user-data-dir={profile}", f"--window-size={WIDTH},{HEIGHT}", "about:blank"],
            pass_fds=(3, 4, to_browser_r, from_browser_w), preexec_fn=wire,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None

    def call(self, method, params=None, timeout=20):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.time() + timeout
        while time.time() < deadline:
            while b"\0" in self.buffer:
                raw, self.buffer = self.buffer.split(b"\0", 1)
                reply = json.loads(raw)
                if reply.get("id") == self.next_id:
                    if "error" in reply:
                        raise RuntimeError(f"{method}: {reply['error']}")
                    return reply.get("result", {})
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser went away")
            self.buffer += chunk
        raise RuntimeError(f"{method}: no answer")

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError(f"page script failed: {result['exceptionDetails']}")
        return result.get("result", {}).get("value")

    def wait_for(self, expression, what, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.evaluate(expression):
                return
            time.sleep(0.2)
        raise RuntimeError(f"timed out waiting for {what}")

    def close(self):
        # The browser's helper processes share its process group; none may outlive it and
        # write into the profile while it is removed.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()


def api(base, token, path):
    request = urllib.request.Request(base + path, headers={"Authorization": f"Bearer {token}"})
    with urllib.request.urlopen(request, timeout=10) as response:
        return json.load(response)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--ndi", required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("SKIP: no chromium (scripts/install-deps.sh installs it)")
        return 77

    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as work:
        project = os.path.join(work, "demo.tvrn")
        with open(project, "w") as file:
            json.dump(project_json(), file)
        environment = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
                           TAVORIN_NDI_LIB_PATH=args.ndi, QT_QPA_PLATFORM="offscreen",
                           TAVORIN_LOG_PATH=os.path.join(work, "tavorin.log"))
        player = subprocess.Popen([args.cli, "play", project, "--control", "127.0.0.1:0",
                                   "--duration", "120"], env=environment,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        browser = None
        try:
            base = None
            deadline = time.time() + 30
            while base is None and time.time() < deadline:
                line = player.stdout.readline()
                if not line:
                    raise RuntimeError("play ended: " + player.stderr.read())
                if line.startswith("Remote control: "):
                    base = line.split()[2].rstrip("/")
            with open(os.path.join(work, "config", "tavorin", "control.json")) as file:
                token = json.load(file)["token"]

            browser = DevTools(chromium, os.path.join(work, "profile"))
            target = browser.call("Target.createTarget", {"url": "about:blank"})
            attached = browser.call("Target.attachToTarget",
                                    {"targetId": target["targetId"], "flatten": True})
            browser.session = attached["sessionId"]
            browser.call("Page.enable")
            browser.call("Emulation.setDeviceMetricsOverride",
                         {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 2, "mobile": True})
            browser.call("Page.navigate", {"url": base + "/"})
            browser.wait_for("document.getElementById('login') && !document.getElementById('login').hidden",
                             "the login form")

            # A wrong token is refused with a message and the form stays.
            browser.evaluate("document.getElementById('token').value = 'nope';"
                             "document.getElementById('login').requestSubmit(); true")
            browser.wait_for("document.getElementById('login-error').textContent.includes('not accepted')",
                             "the refusal of a wrong token")

            browser.evaluate(f"document.getElementById('token').value = {json.dumps(token)};"
                             "document.getElementById('login').requestSubmit(); true")
            browser.wait_for("document.querySelectorAll('.tile').length === 2", "two output tiles")
            if browser.evaluate("document.getElementById('login').getClientRects().length !== 0"):
                raise RuntimeError("the login form is still shown after logging in")
            side = "document.querySelector('.tile:nth-child(2)')"
            if browser.evaluate(f"{side}.querySelector('.name').textContent") != "Side":
                raise RuntimeError("the second tile is not Side")
            if browser.evaluate(f"{side}.classList.contains('live')"):
                raise RuntimeError("Side shows live before it was switched")
            browser.evaluate(f"{side}.querySelector('button').click(); true")
            browser.wait_for(f"{side}.classList.contains('live') && "
                             f"{side}.querySelector('.state').textContent === 'running'",
                             "the Side tile to show it is live and running")
            status = api(base, token, "/api/v1/status")
            if not [o for o in status["outputs"] if o["name"] == "Side" and o["live"]]:
                raise RuntimeError("the server does not have Side live")
            browser.wait_for("[...document.querySelectorAll('.tile img')]"
                             ".every(img => img.complete && img.naturalWidth === 320)",
                             "the thumbnails")
            if args.screenshot:
                shot = browser.call("Page.captureScreenshot", {"format": "png"})
                with open(args.screenshot, "wb") as file:
                    file.write(base64.b64decode(shot["data"]))

            # The panic button, and the banner when the connection drops.
            browser.evaluate("document.getElementById('stop-all').click(); true")
            browser.wait_for("document.querySelectorAll('.tile.live').length === 0", "Stop All")
            player.terminate()
            player.wait(timeout=20)
            browser.wait_for("!document.getElementById('banner').hidden && "
                             "document.getElementById('banner').textContent.includes('reconnecting')",
                             "the reconnect banner")
            print("PASS: logged in, switched Side live, saw its tile change, Stop All, banner")
            return 0
        except Exception as error:  # noqa: BLE001 - any failure fails the test with its reason
            print(f"FAIL: {error}")
            return 1
        finally:
            if browser:
                browser.close()
            if player.poll() is None:
                player.kill()
            player.wait()


if __name__ == "__main__":
    sys.exit(main())
