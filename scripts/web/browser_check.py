"""The page in a real browser: headless Chromium opens vdp.html?bare from a local server. After
a few seconds its canvas must show what vdp-script --png shows after a long run (every pixel
that is light red in neither picture identical, the trajectories overlapping); a mouse pick must
start an orbit at the clicked pixel; a key must open
the menu (green background, red panel); Esc, Esc must end the program with its overlay. Then the
full page: the instrument strip is drawn below the screen, and a click on its pause control
stops the plot (the click is the strip's: the program's cursor stays hidden); its view toggles
show the layers over the screen as vdp-script --views-png composes them (the same layer pixels
after the same input) and the time panel below the strip. Prints the steps per second the page
ran.

    python3 scripts/web/browser_check.py BUILD_DIR WEB_BUILD_DIR
"""
import os
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import pngpixels  # noqa: E402
from cdp import Browser, fail  # noqa: E402

native = os.path.join(os.path.abspath(sys.argv[1]), "vdp-script")
web = os.path.abspath(sys.argv[2])
work = tempfile.mkdtemp(prefix="vdp-browser-check-")
LIGHT_RED, GREEN, RED = b"\xff\x55\x55", b"\x00\xaa\x00", b"\xaa\x00\x00"


def canvas(name):
    path = os.path.join(work, name + ".png")
    browser.canvas(path)
    return pngpixels.pixels(path)[2]


def pixel(data, x, y):
    i = 3 * (y * 640 + x)
    return data[i:i + 3]


# The reference: the same program headless after a long run.
script = os.path.join(work, "long.txt")
with open(script, "w") as f:
    f.write("run 3000000\n")
reference_png = os.path.join(work, "reference.png")
subprocess.run([native, "--png", reference_png, script], check=True, stdin=subprocess.DEVNULL)
reference = pngpixels.pixels(reference_png)[2]

sock = socket.socket()
sock.bind(("127.0.0.1", 0))
port = sock.getsockname()[1]
sock.close()
server = subprocess.Popen([sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1", "--directory", web],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
browser = None
try:
    for _ in range(50):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            time.sleep(0.1)
    browser = Browser(f"http://127.0.0.1:{port}/vdp.html?bare", work)

    def started():
        deadline = time.time() + 30
        while not browser.evaluate("typeof Module === 'object' && Module.calledRun === true && Module._vdp_polls() > 0"):
            if time.time() > deadline:
                fail("the program did not start in the page")
            time.sleep(0.2)

    started()
    polls0, t0 = browser.evaluate("[Module._vdp_polls(), performance.now()]")
    time.sleep(4)
    polls1, t1 = browser.evaluate("[Module._vdp_polls(), performance.now()]")
    print(f"steps per second in Chromium: {(polls1 - polls0) / ((t1 - t0) / 1000):.3g}")

    shown = canvas("plot")
    differ = sum(1 for i in range(0, len(shown), 3)
                 if shown[i:i + 3] != LIGHT_RED and reference[i:i + 3] != LIGHT_RED and shown[i:i + 3] != reference[i:i + 3])
    red = [i for i in range(0, len(shown), 3) if shown[i:i + 3] == LIGHT_RED]
    common = sum(1 for i in red if reference[i:i + 3] == LIGHT_RED)
    print(f"plot: {differ} other pixels differ; {common} of {len(red)} trajectory pixels on the reference's")
    if differ or not red or common < 0.9 * len(red):
        fail("the page's plot is not the program's")

    # A pick: any button shows the cursor; a left click on (600, 60), off the limit cycle, starts
    # the orbit there.
    # The embed mode shows the canvas at 1x at the page's corner, so page and screen pixels agree.
    browser.click(10, 10, "right")
    time.sleep(0.5)
    if not browser.evaluate("document.getElementById('screen').classList.contains('pointer')"):
        fail("a mouse button did not show the cursor")
    browser.click(600, 60)
    time.sleep(1)
    picked = canvas("pick")
    if pixel(reference, 600, 60) == LIGHT_RED or pixel(picked, 600, 60) != LIGHT_RED or browser.evaluate(
            "document.getElementById('screen').classList.contains('pointer')"):
        fail("the click did not start an orbit at the clicked pixel")
    print("mouse: the pick starts the orbit at the clicked pixel")

    browser.key("a", "KeyA", "a", 65)
    time.sleep(1)
    menu = canvas("menu")
    if pixel(menu, 2, 2) != GREEN or pixel(menu, 163, 163) != RED:
        fail(f"no menu after a key: background {pixel(menu, 2, 2).hex()}, panel {pixel(menu, 163, 163).hex()}")
    print("menu: green background, red panel")

    browser.key("Escape", "Escape", "", 27)
    time.sleep(0.5)
    browser.key("Escape", "Escape", "", 27)
    deadline = time.time() + 10
    while "exit code 0" not in (browser.evaluate("document.getElementById('ended').textContent") or ""):
        if time.time() > deadline:
            fail("Esc, Esc did not end the program with code 0")
        time.sleep(0.2)
    print("Esc, Esc: vdp ended (exit code 0)")

    browser.navigate(f"http://127.0.0.1:{port}/vdp.html")
    started()
    time.sleep(1)
    lit = browser.evaluate("""(() => { const s = document.getElementById('strip'); const d = s.getContext('2d')
        .getImageData(0, 0, 640, s.height).data; let n = 0;
        for (let i = 0; i < d.length; i += 4) n += (d[i] | d[i + 1] | d[i + 2]) !== 0; return n; })()""")
    if lit < 1000:
        fail(f"the instrument strip is not drawn ({lit} pixels lit)")
    # The pause control: strip columns 416 to 471, rows 33 to 42, wherever the page puts the strip.
    x, y = browser.evaluate("""(() => { const b = document.getElementById('strip').getBoundingClientRect();
        return [b.left + 444 * b.width / 640, b.top + 38 * b.height / document.getElementById('strip').height]; })()""")
    browser.click(x, y)
    time.sleep(0.5)
    paused0 = browser.evaluate("Module._vdp_polls()")
    time.sleep(1)
    paused1 = browser.evaluate("Module._vdp_polls()")
    if paused1 != paused0:
        fail(f"the pause control did not stop the plot ({paused1 - paused0:.0f} steps in a second)")
    if browser.evaluate("document.getElementById('screen').classList.contains('pointer')"):
        fail("the click on the strip reached the program")
    browser.click(x, y)
    time.sleep(0.5)
    if browser.evaluate("Module._vdp_polls()") == paused1:
        fail("the control did not start the plot again")
    print(f"strip: {lit} pixels lit; its pause control stops the plot and starts it again")

    # The view toggles on the strip's last line (row 58): cycle, nullclines, field, x(t).
    for column in (75, 160, 244, 304):
        x, y = browser.evaluate(f"""(() => {{ const s = document.getElementById('strip'); const b = s.getBoundingClientRect();
            return [b.left + {column} * b.width / 640, b.top + 58 * b.height / s.height]; }})()""")
        browser.click(x, y)
        time.sleep(0.3)
    time.sleep(1)
    panel_lit = browser.evaluate("""(() => { const p = document.getElementById('panel');
        if (p.style.display !== 'block') return 0; const d = p.getContext('2d').getImageData(0, 0, p.width, p.height).data;
        let n = 0; for (let i = 0; i < d.length; i += 4) n += d[i] > 60 || d[i + 1] > 60 || d[i + 2] > 60; return n; })()""")
    if panel_lit < 500:
        fail(f"the x(t) toggle shows no time panel ({panel_lit} pixels lit)")
    browser.key("a", "KeyA", "a", 65)
    time.sleep(1.5)
    layered = canvas("layers")
    with open(os.path.join(work, "layers.txt"), "w") as f:
        f.write("run 3000000\ntype a\n")
    composed_png = os.path.join(work, "composed.png")
    subprocess.run([native, "--views", "cycle,nullclines,field", "--views-png", composed_png,
                    os.path.join(work, "layers.txt")], check=True, stdin=subprocess.DEVNULL)
    composed = pngpixels.pixels(composed_png)[2][:640 * 480 * 3]
    # A view's colour is none of the 16, whose channels are all 00, 55, AA or FF.
    standard = {0x00, 0x55, 0xAA, 0xFF}

    def view(c):
        return any(b not in standard for b in c)
    cycle = bytes.fromhex("3ce6c8")  # the true cycle's colour
    cycle_pixels = sum(1 for i in range(0, len(layered), 3) if layered[i:i + 3] == cycle)
    layer_pixels = mismatched = 0
    for i in range(0, len(composed), 3):
        a, b = layered[i:i + 3], composed[i:i + 3]
        if not (view(a) or view(b)):
            continue
        layer_pixels += 1
        # The page plotted longer: its orbit may cover a pixel of the layers under it.
        if a != b and LIGHT_RED not in (a, b):
            mismatched += 1
    print(f"views: {layer_pixels} layer pixels ({cycle_pixels} of the true cycle), {mismatched} differ from "
          f"vdp-script's composed picture; the time panel {panel_lit} pixels lit")
    if layer_pixels < 3000 or cycle_pixels < 500 or mismatched:
        fail("the page's layers are not vdp-script's")

    # The views of the URL parameter are shown from the start.
    browser.navigate(f"http://127.0.0.1:{port}/vdp.html?views=cycle")
    started()
    time.sleep(2)
    asked = canvas("asked")
    asked_cycle = sum(1 for i in range(0, len(asked), 3) if asked[i:i + 3] == cycle)
    if asked_cycle < 500 or browser.evaluate("document.getElementById('panel').style.display") == "block":
        fail(f"views=cycle did not start with the true cycle alone ({asked_cycle} pixels of it)")
    print(f"views=cycle: the true cycle shown from the start ({asked_cycle} pixels)")
finally:
    if browser:
        browser.close()
    server.kill()
print("ok")
