"""Chromium driven over its DevTools pipe (file descriptors 3 and 4): no socket, no client
library."""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import time


def fail(message):
    print("FAIL " + message)
    sys.exit(1)


def serve(directory, log=subprocess.DEVNULL):
    """A local HTTP server of directory on a free port, once it answers; its requests go to log.
    Returns the process and the port."""
    sock = socket.socket()
    sock.bind(("127.0.0.1", 0))
    port = sock.getsockname()[1]
    sock.close()
    server = subprocess.Popen([sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1", "--directory",
                               directory], stdout=subprocess.DEVNULL, stderr=log)
    for _ in range(50):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            time.sleep(0.1)
    return server, port


def wait_started(browser):
    """Until the program runs in the page browser shows (it has polled), at most 30 s."""
    deadline = time.time() + 30
    while not browser.evaluate("typeof Module === 'object' && Module.calledRun === true && Module._vdp_polls() > 0"):
        if time.time() > deadline:
            fail("the program did not start in the page")
        time.sleep(0.2)


class Browser:
    """Headless Chromium with one page open on url; its profile lives in work."""

    def __init__(self, url, work, width=800, height=600):
        exe = shutil.which("chromium") or shutil.which("chromium-browser")
        if not exe:
            fail("no chromium on PATH")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--remote-debugging-pipe",
                 "--user-data-dir=" + os.path.join(work, "profile"), f"--window-size={width},{height}"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")

        def pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen([exe] + flags + ["about:blank"], preexec_fn=pipes, pass_fds=(3, 4),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(work, "chromium.log"), "w"))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None
        # The page's uncaught errors and unhandled rejections, as the browser reports them.
        self.errors = []
        target = self.call("Target.createTarget", url=url)["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.call("Runtime.enable")

    def call(self, method, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.buffer:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    fail("the browser closed its pipe")
                self.buffer += chunk
            raw, self.buffer = self.buffer.split(b"\0", 1)
            reply = json.loads(raw)
            if reply.get("method") == "Runtime.exceptionThrown":
                details = reply["params"]["exceptionDetails"]
                self.errors.append(details.get("exception", {}).get("description") or details.get("text", "?"))
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    fail(f"{method}: {reply['error']}")
                return reply["result"]

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            fail("page script: " + json.dumps(result["exceptionDetails"])[:300])
        return result["result"].get("value")

    def phone(self, width, height):
        """From now on the page is a touch screen of width x height CSS pixels, with no mouse
        and no keyboard events sent."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=True)
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def tap(self, x, y, hold=0.05):
        """A finger down at page position (x, y), held a moment, and lifted."""
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        time.sleep(hold)
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def offline(self):
        """Cuts the page off the network, as DevTools' offline mode does."""
        self.call("Network.enable")
        self.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=0,
                  uploadThroughput=0)

    def screenshot(self, path):
        """Writes what the page's viewport shows to path as PNG."""
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def canvas(self, path):
        """Writes the page's canvas to path as PNG."""
        url = self.evaluate("document.getElementById('screen').toDataURL('image/png')")
        with open(path, "wb") as f:
            f.write(base64.b64decode(url.split(",", 1)[1]))

    def key(self, key, code, text="", vk=0, ctrl=False):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=key, code=code, text=text if kind == "keyDown" else "",
                      windowsVirtualKeyCode=vk, modifiers=2 if ctrl else 0)

    def click(self, x, y, button="left"):
        """A press and a release at page position (x, y)."""
        buttons = {"left": 1, "right": 2, "middle": 4}[button]
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        self.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button=button, buttons=buttons,
                  clickCount=1)
        self.call("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button=button, buttons=0, clickCount=1)

    def close(self):
        self.process.kill()
        self.process.wait()
