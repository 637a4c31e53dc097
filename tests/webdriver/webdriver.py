"""A small W3C WebDriver client: one session on WebKitWebDriver, which starts the program under
test itself (the launcher's window is a WebKitGTK web view)."""
import base64
import json
import socket
import subprocess
import time
import urllib.error
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    """A W3C WebDriver session on WebKitWebDriver that starts PROGRAM with ENV."""

    def __init__(self, program, env):
        self.port = free_port()
        self.server = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = f"http://127.0.0.1:{self.port}"
        self._wait_ready()
        self.started = time.monotonic()
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": program, "args": []}}}}
        self.session = self._call("POST", "/session", caps)["sessionId"]

    def _wait_ready(self):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                self._call("GET", "/status")
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("WebKitWebDriver did not start")

    def _call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as response:
                return json.loads(response.read() or b"{}").get("value", {}) or {}
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"{method} {path}: {error.read().decode()}") from None

    def run(self, script, *args):
        return self._call("POST", f"/session/{self.session}/execute/sync",
                          {"script": script, "args": list(args)})

    def set_window_size(self, width, height):
        """Asks for an outer window size; the window manager and the window's rules decide."""
        return self._call("POST", f"/session/{self.session}/window/rect",
                          {"width": width, "height": height})

    def run_async(self, script, *args):
        return self._call("POST", f"/session/{self.session}/execute/async",
                          {"script": script, "args": list(args)})

    def wait_for(self, script, seconds=60):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = self.run(script)
            if value:
                return value
            time.sleep(0.02)
        raise AssertionError(f"timed out waiting for: {script}")

    def wait_until_at_rest(self, seconds=30):
        """Waits until the page's fonts and images are in and every animation that ends has ended,
        so a picture or a measurement shows the page at rest however busy the machine is."""
        self.wait_for("""
          const ending = document.getAnimations().filter(
            a => Number.isFinite(Number(a.effect?.getComputedTiming().endTime ?? Infinity)));
          return document.fonts.status === 'loaded'
            && [...document.images].every(i => i.complete && i.naturalWidth > 0)
            && ending.every(a => a.playState !== 'running');""", seconds)

    def screenshot(self, path):
        data = self._call("GET", f"/session/{self.session}/screenshot")
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def close(self):
        try:
            self._call("DELETE", f"/session/{self.session}")
        except Exception:
            pass
        self.server.terminate()
        self.server.wait(10)
