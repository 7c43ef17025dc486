"""The page in a real browser: headless Chromium opens vdp.html?bare from a local server. After
a few seconds its canvas must show what vdp-script --png shows after a long run (every pixel
that is light red in neither picture identical, the trajectories overlapping); a mouse pick must
start an orbit at the clicked pixel; a key must open the menu (green background, red panel);
Esc, Esc must end the program with its overlay. Then the full page: the instrument strip is
drawn below the screen, and a click on its pause control stops the plot (the click is the
strip's: the program's cursor stays hidden); its view toggles show the layers over the screen
as vdp-script --views-png composes them (the same layer pixels after the same input) and the
time panel below the strip. The true cycle comes from the page's worker, with the native build's
doubles; while K becomes 100, 90 and 80 a 4 ms timer on the page runs on (its longest gap near
that of a menu visit), and the strip says the worker computes, then shows the native build's
values; without a worker (none, or one whose script does not load) the page computes the cycle
itself and the strip says so. The sweep panel (vdp.html?views=sweep) has its K's computed by the
worker, the timer running on while it fills; so is the true orbit (vdp.html?views=orbit&X0=2, off the equilibrium), whose
distance the strip gives; Save orbit downloads the orbit's CSV. A link's
settings (vdp.html?bare&K=5) give the screen vdp-script gives for the same settings, and a value
the entry field cannot take is refused on the page.
Then a phone, 390x844, touch only, no key events: the screen and the strip lie inside the
viewport, smoothly scaled with the axes visible, the help below them; two taps on the screen
pick a start point while the strip says it waits for the second; taps on the on-screen keys set
K (the menu's panel as vdp-script draws it); the link button gives the values in force; after
Save PNG the strip says where the picture went; a tap on its pause control pauses. Last, with
the network cut and the server gone, a reload still runs the page, the embed mode in a frame, and
the full page's worker. Prints the steps per second the page ran.

Beside these: clicks on the page's text and buttons start no pick, nor are they a pick's click;
Esc, "~" (in the menu and the entry field) and Ctrl+Break (the button, in a pick too, and
Ctrl+Pause) end the program with 0 (with the beep) or 255, on the full page and the embed mode;
a bad view or a value with a NUL or a stray byte in a link is refused by name, escaped; the link
carries the views and a pick (pick=COL,ROW), and the page it opens shows what vdp-script shows
for the pick; on the phone the strip's controls are page buttons at least 44 CSS px high, and
pause stops and starts the strip's clock; two copies of the page, under /a/ and /b/ of one
origin, each run offline, and the first visit requests each file once. Any uncaught error or
unhandled rejection on the page fails the check.

    python3 scripts/web/browser_check.py BUILD_DIR WEB_BUILD_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
import pngpixels  # noqa: E402
from cdp import Browser, fail, serve, wait_started  # noqa: E402

native = os.path.join(os.path.abspath(sys.argv[1]), "vdp-script")
font_source = os.path.join(os.path.abspath(sys.argv[1]), "generated", "font8x8.cpp")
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


def reference_png(name, script_text):
    """The screen vdp-script draws for the script."""
    script = os.path.join(work, name + ".txt")
    with open(script, "w") as f:
        f.write(script_text)
    path = os.path.join(work, name + ".png")
    subprocess.run([native, "--png", path, script], check=True, stdin=subprocess.DEVNULL)
    return pngpixels.pixels(path)[2]


def true_cycle_of(K):
    """The true cycle's period and amplitude for K as the native build computes them (its cycles
    CSV writes them with every digit)."""
    script, csv = os.path.join(work, f"cycle-{K}.txt"), os.path.join(work, f"cycle-{K}.csv")
    with open(script, "w") as f:
        f.write(f"set K {K}\nrun 300000\n")
    subprocess.run([native, "--cycles", csv, script], check=True, stdin=subprocess.DEVNULL)
    with open(csv) as f:
        row = f.read().splitlines()[1].split(",")
    return float(row[-2]), float(row[-1])


def strip_text_rows(text):
    """The lit pixels of text in the strip's 8x8 font: eight rows of 0 and 1, 8 a character."""
    glyphs = {}
    with open(font_source) as f:
        for line in f:
            m = re.match(r"\s*\{([^}]*)\},\s*// 0x([0-9A-F]{2})", line)
            if m:
                glyphs[int(m.group(2), 16)] = [int(v, 16) for v in m.group(1).split(",")]
    return ["".join("1" if glyphs[ord(c)][row] & (0x80 >> col) else "0" for c in text for col in range(8))
            for row in range(8)]


# Every strip the page puts on its canvas from now on: the lit pixels of its true cycle's line
# (the second, rows 14 to 21), each different line once.
RECORD_TRUE_CYCLE_LINES = """(() => { window.trueCycleLines = new Set(); const put = Module.vdpPutStrip;
    Module.vdpPutStrip = (pixels, width, height) => {
      let line = "";
      for (let row = 14; row < 22; ++row)
        for (let x = 0; x < width; ++x) { const i = 4 * (row * width + x); line += pixels[i] | pixels[i + 1] | pixels[i + 2] ? "1" : "0"; }
      trueCycleLines.add(line);
      put(pixels, width, height);
    };
    return true; })()"""


def strip_said(text):
    """Whether a strip put since RECORD_TRUE_CYCLE_LINES began its true cycle's line with text."""
    rows = strip_text_rows(text)
    width = len(rows[0])
    return any(all(line[640 * r:640 * r + width] == rows[r] for r in range(8))
               for line in browser.evaluate("[...trueCycleLines]"))


def strip_shows(text):
    """Whether the strip on the page shows a line that begins with text, on any row."""
    rows = strip_text_rows(text)
    width = len(rows[0])
    lit = browser.evaluate("""(() => { const s = document.getElementById('strip');
        const d = s.getContext('2d').getImageData(0, 0, 640, s.height).data; const rows = [];
        for (let y = 0; y < s.height; ++y) { let row = "";
          for (let x = 0; x < 640; ++x) { const i = 4 * (y * 640 + x); row += d[i] | d[i + 1] | d[i + 2] ? "1" : "0"; }
          rows.push(row); }
        return rows; })()""")
    return any(all(lit[top + r][:width] == rows[r] for r in range(8)) for top in range(len(lit) - 7))


def type_k(value):
    """K set from the menu as typed: Space opens it, K, the digits, Enter, Esc closes it."""
    keys = [(" ", "Space", " ", 32), ("k", "KeyK", "k", 75)] + [(c, "Digit" + c, c, ord(c)) for c in value]
    for key in keys + [("Enter", "Enter", "\r", 13), ("Escape", "Escape", "", 27)]:
        browser.key(*key)
        time.sleep(0.05)


def same_plot(shown, reference, what):
    """Every pixel light red in neither picture identical, the trajectories overlapping."""
    differ = sum(1 for i in range(0, len(shown), 3)
                 if shown[i:i + 3] != LIGHT_RED and reference[i:i + 3] != LIGHT_RED and shown[i:i + 3] != reference[i:i + 3])
    red = [i for i in range(0, len(shown), 3) if shown[i:i + 3] == LIGHT_RED]
    common = sum(1 for i in red if reference[i:i + 3] == LIGHT_RED)
    print(f"{what}: {differ} other pixels differ; {common} of {len(red)} trajectory pixels on the reference's")
    if differ or not red or common < 0.9 * len(red):
        fail(f"{what}: the page's plot is not the program's")


# The reference: the same program headless after a long run.
reference = reference_png("reference", "run 3000000\n")

server, port = serve(web)
browser = None
try:
    browser = Browser(f"http://127.0.0.1:{port}/vdp.html?bare", work)

    def started():
        wait_started(browser)

    def no_errors(what):
        """Fails on any uncaught error or unhandled rejection the page had so far."""
        browser.evaluate("1")  # the browser's reports that came meanwhile
        if browser.errors:
            fail(f"{what}: an uncaught error on the page: {browser.errors[0][:400]}")

    def ended(code, what):
        """Waits for the page's notice that the program ended with this exit code."""
        deadline = time.time() + 10
        while f"(exit code {code})" not in (shown := browser.evaluate("document.getElementById('ended').textContent") or ""):
            if time.time() > deadline:
                fail(f"{what}: the page did not end with exit code {code} (it says '{shown}')")
            time.sleep(0.1)
        no_errors(what)

    def picking():
        return browser.evaluate("document.getElementById('screen').classList.contains('pointer')")

    def centre(selector):
        """The page position of the element's centre, brought into view first."""
        return browser.evaluate(f"""(() => {{ const e = document.querySelector({selector!r});
            e.scrollIntoView({{block: 'center'}}); const b = e.getBoundingClientRect();
            return [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)]; }})()""")

    def strip_clock():
        """The pixels of the strip's first line, which shows the orbit's t."""
        return browser.evaluate("""Array.from(document.getElementById('strip').getContext('2d')
            .getImageData(0, 0, 640, 14).data).join(',')""")

    started()
    polls0, t0 = browser.evaluate("[Module._vdp_polls(), performance.now()]")
    time.sleep(4)
    polls1, t1 = browser.evaluate("[Module._vdp_polls(), performance.now()]")
    print(f"steps per second in Chromium: {(polls1 - polls0) / ((t1 - t0) / 1000):.3g}")

    same_plot(canvas("plot"), reference, "plot")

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
    browser.key("Escape", "Escape", "", 27)
    browser.click(*centre("#make-link"))
    time.sleep(0.3)
    views_link = browser.evaluate("document.querySelector('#link input').value")
    if not views_link.endswith("&views=cycle,nullclines,field,time"):
        fail(f"the link does not carry the views shown: '{views_link}'")
    print(f"views: the link carries them ({views_link.split('&')[-1]})")

    # The views of the URL parameter are shown from the start.
    browser.navigate(f"http://127.0.0.1:{port}/vdp.html?views=cycle")
    started()
    time.sleep(2)
    asked = canvas("asked")
    asked_cycle = sum(1 for i in range(0, len(asked), 3) if asked[i:i + 3] == cycle)
    if asked_cycle < 500 or browser.evaluate("document.getElementById('panel').style.display") == "block":
        fail(f"views=cycle did not start with the true cycle alone ({asked_cycle} pixels of it)")
    print(f"views=cycle: the true cycle shown from the start ({asked_cycle} pixels)")
    # A bad view is refused by name above the screen; the good ones are shown.
    browser.navigate(f"http://127.0.0.1:{port}/vdp.html?views=cycle,bogus")
    started()
    time.sleep(2)
    said = browser.evaluate("document.getElementById('notice').textContent")
    asked = canvas("asked-bogus")
    asked_cycle = sum(1 for i in range(0, len(asked), 3) if asked[i:i + 3] == cycle)
    if "'bogus'" not in said or asked_cycle < 500:
        fail(f"views=cycle,bogus: '{said}', {asked_cycle} pixels of the true cycle")
    print(f"views=cycle,bogus: '{said}'; the true cycle shown ({asked_cycle} pixels)")

    # The full page as a laptop shows it: a click anywhere but on the screen is no pick; Esc,
    # "~" and Ctrl+Break end the program in order, with the beep where it beeps.
    browser.call("Emulation.setDeviceMetricsOverride", width=1366, height=768, deviceScaleFactor=1, mobile=False)
    browser.navigate(f"http://127.0.0.1:{port}/vdp.html")
    started()
    for what, selector in [("the help text", "#help p"), ("link", "#make-link"), ("Save PNG", "#save"),
                           ("Save orbit", "#save-orbit"), ("keys", "#show-keys")]:
        browser.click(*centre(selector))
        time.sleep(0.3)
        if picking():
            fail(f"a click on {what} started a pick")
    browser.key(" ", "Space", " ", 32)
    time.sleep(1)
    menu = canvas("desktop-menu")
    if pixel(menu, 2, 2) != GREEN or pixel(menu, 163, 163) != RED:
        fail("after the clicks on the page Space did not open the menu")
    print("full page: clicks on the help text, link, Save PNG, Save orbit and keys start no pick; Space then opens the menu")

    TILDE = ("~", "Backquote", "~", 192)
    ends = [
        ("Esc in the plot", "", [("Escape", "Escape", "", 27)], None, 0),
        ("~ in the menu", "", [(" ", "Space", " ", 32), TILDE], None, 0),
        ("~ in the entry field", "", [(" ", "Space", " ", 32), ("k", "KeyK", "k", 75), TILDE], None, 0),
        ("the Ctrl+Break button", "", [], "#break", 255),
        ("the Ctrl+Break button in a pick", "", [], "#screen", 255),
        ("Ctrl+Pause", "", [("Pause", "Pause", "", 19, True)], None, 255),
        ("Esc in the plot", "?bare", [("Escape", "Escape", "", 27)], None, 0),
        ("~ in the menu", "?bare", [(" ", "Space", " ", 32), TILDE], None, 0),
        ("Ctrl+Pause in the entry field", "?bare", [(" ", "Space", " ", 32), ("k", "KeyK", "k", 75),
                                                   ("Pause", "Pause", "", 19, True)], None, 255),
    ]
    for what, page, keys, click, code in ends:
        browser.navigate(f"http://127.0.0.1:{port}/vdp.html{page}")
        started()
        # The tones the program asks for, as the page is handed them.
        browser.evaluate("""(() => { const tone = Module.vdpTone; window.tones = [];
            Module.vdpTone = (hertz) => { tones.push(hertz); tone(hertz); }; return true; })()""")
        for key in keys:
            browser.key(*key)
            time.sleep(0.3)
        if click == "#screen":
            browser.click(*centre("#screen"))
            time.sleep(0.5)
            if not picking():
                fail("a click on the screen did not start a pick")
            # The pick does not take the page: its text and buttons are no pick's click.
            for selector in ("#help p", "#save"):
                browser.click(*centre(selector))
                time.sleep(0.3)
            if not picking():
                fail("a click on the page's text or Save PNG was taken for the pick's click")
            click = "#break"
        if click:
            browser.click(*centre(click))
        ended(code, f"{what} on vdp.html{page}")
        tones = browser.evaluate("tones")
        if tones != ([160, 0] if code == 0 else []):
            fail(f"{what} on vdp.html{page}: the tones {tones}")
        print(f"vdp.html{page}: {what} ends with exit code {code}{', with the beep' if code == 0 else ''}, no uncaught error")
    browser.call("Emulation.clearDeviceMetricsOverride")


    # The true cycle in the background: the page hands it to its worker, whose answers are the
    # native build's doubles, and a 4 ms timer on the page runs on while K changes. Its longest
    # gap while K becomes 100, 90 and 80 is held against its longest over a visit to the menu
    # that changes nothing (twice that, at least 30 ms): on the page's thread each of these
    # cycles stood the page still for a hundred milliseconds or more.
    natives = {K: true_cycle_of(K) for K in ("0.5", "5", "100")}
    answers = browser.evaluate("""new Promise((resolve) => {
        const worker = new Worker('vdp-solver.js'); const answers = {};
        worker.onmessage = (e) => { answers[e.data.id] = [e.data.answer[0], e.data.answer[1], e.data.answer.length];
          if (Object.keys(answers).length === 3) { worker.terminate(); resolve(answers); } };
        worker.onerror = () => resolve(null);
        [0.5, 5, 100].forEach((K, i) => worker.postMessage({ id: i + 1, kind: 1, params: new Float64Array([K]) })); })""")
    if not answers:
        fail("the page's worker did not load")
    for i, K in enumerate(natives):
        period, amplitude, count = answers[str(i + 1)]
        if (period, amplitude) != natives[K] or count < 2000:
            fail(f"K = {K}: the worker's true cycle T {period!r} A {amplitude!r} ({count} numbers) is not the native "
                 f"build's T {natives[K][0]!r} A {natives[K][1]!r}")
    print("worker: the true cycle's doubles for K = 0.5, 5, 100 are the native build's: " +
          ", ".join(f"T {p.hex()} A {a.hex()}" for p, a in natives.values()))

    browser.navigate(f"http://127.0.0.1:{port}/vdp.html")
    started()
    browser.evaluate("""(() => { window.probe = { last: performance.now(), max: 0, long: 0 };
        setInterval(() => { const n = performance.now(); probe.max = Math.max(probe.max, n - probe.last); probe.last = n; }, 4);
        new PerformanceObserver((list) => { probe.long += list.getEntries().length; }).observe({ type: "longtask" });
        return true; })()""")
    browser.evaluate(RECORD_TRUE_CYCLE_LINES)

    def longest_gap(action, answers=0):
        """The timer's longest gap over action and until the worker gave answers more answers and
        half a second passed; with the long tasks meanwhile."""
        browser.evaluate("probe.max = 0, probe.long = 0, probe.last = performance.now(), true")
        answered = browser.evaluate("Module.vdpJobs.answered")
        action()
        deadline = time.time() + 20
        while browser.evaluate("Module.vdpJobs.answered") < answered + answers:
            if time.time() > deadline:
                fail(f"the worker gave no true cycle ({browser.evaluate('Module.vdpJobs.broken')})")
            time.sleep(0.05)
        time.sleep(0.5)
        return browser.evaluate("[probe.max, probe.long]")

    def menu_visit():
        for key in [(" ", "Space", " ", 32), ("Escape", "Escape", "", 27)]:
            browser.key(*key)
            time.sleep(0.05)

    for attempt in range(2):
        longest_gap(menu_visit)  # the menu's code warmed up
        base, _ = longest_gap(menu_visit)
        values = ("100", "90", "80") if attempt == 0 else ("70", "60", "50")
        gaps = [longest_gap(lambda: type_k(K), 1) for K in values]
        bound = max(30, 2 * base)
        print(f"4 ms timer: longest gap {base:.1f} ms over a menu visit; with K = {', '.join(values)}: "
              f"{', '.join(f'{g:.1f}' for g, _ in gaps)} ms, {sum(n for _, n in gaps)} long tasks (bound {bound:.1f} ms)")
        if max(g for g, _ in gaps) <= bound:
            break
        if attempt == 1:
            fail("the page stood still while the true cycle was computed")
    if browser.evaluate("Module.vdpJobs.broken"):
        fail(f"the page's worker broke: {browser.evaluate('Module.vdpJobs.broken')}")
    period, amplitude = natives["100"]
    if not strip_said("true cycle (K 100): computing in the background..."):
        fail("while the worker computed, the strip did not say so")
    if not strip_said(f"true cycle (K 100): T {period:.10g}  A {amplitude:.10g}"):
        fail("the strip did not show the worker's true cycle for K = 100 as the native build computes it")
    print("strip: 'computing in the background...' while the worker computed, then the native build's T and A")

    # The sweep panel's K's are the worker's jobs too: while it fills the 4 ms timer's longest
    # gap is held against a menu visit's once it is full (twice that, at least 30 ms); on the
    # page's thread each K stood the page still for tens of milliseconds.
    sweep_total = 41
    for attempt in range(2):
        browser.navigate(f"http://127.0.0.1:{port}/vdp.html?views=sweep")
        started()
        browser.evaluate("""(() => { window.probe = { last: performance.now(), max: 0, long: 0 };
            setInterval(() => { const n = performance.now(); probe.max = Math.max(probe.max, n - probe.last); probe.last = n; }, 4);
            return true; })()""")
        deadline = time.time() + 60
        while (browser.evaluate("Module.vdpJobs.answeredOfKind[2] || 0")) < sweep_total:
            if time.time() > deadline:
                fail(f"views=sweep: the worker answered {browser.evaluate('Module.vdpJobs.answeredOfKind[2] || 0')} of the "
                     f"sweep's {sweep_total} K's ({browser.evaluate('Module.vdpJobs.broken')})")
            time.sleep(0.05)
        filling = browser.evaluate("probe.max")
        longest_gap(menu_visit)
        base, _ = longest_gap(menu_visit)
        bound = max(30, 2 * base)
        print(f"views=sweep: the worker answered all {sweep_total} K's; 4 ms timer: longest gap {filling:.1f} ms while "
              f"the sweep filled, {base:.1f} ms over a menu visit (bound {bound:.1f} ms)")
        if filling <= bound:
            break
        if attempt == 1:
            fail("the page stood still while the sweep was computed")
    if browser.evaluate("Module.vdpJobs.answeredOfKind[2]") != sweep_total:
        fail(f"the sweep's K's were handed to the worker more than once: {browser.evaluate('Module.vdpJobs.answeredOfKind')}")

    # Save orbit downloads the plotted orbit's CSV.
    browser.evaluate("""(() => { window.saved = []; const make = URL.createObjectURL;
        URL.createObjectURL = (blob) => { saved.push(blob); return make(blob); };
        const click = HTMLAnchorElement.prototype.click;
        HTMLAnchorElement.prototype.click = function () { saved.push(this.download); click.call(this); };
        return true; })()""")
    browser.click(*centre("#save-orbit"))
    time.sleep(0.5)
    if picking():
        fail("a click on Save orbit started a pick")
    saved_name = browser.evaluate("saved.length === 2 ? saved[1] : null")
    csv = browser.evaluate("saved.length === 2 ? saved[0].text() : null") if saved_name else None
    if not saved_name or not re.fullmatch(r"vdp-orbit-\d{8}-\d{6}\.csv", saved_name) or not csv:
        fail(f"Save orbit did not download vdp-orbit-....csv ({saved_name!r})")
    lines = csv.splitlines()
    if lines[0] != "t,x,y" or len(lines) < 100 or len(lines[1].split(",")) != 3:
        fail(f"Save orbit's CSV: '{lines[0]}', {len(lines)} lines")
    print(f"Save orbit: {saved_name}, header {lines[0]}, {len(lines) - 1} points")

    # The true orbit too: its solver runs in the worker, one job for each t the plot reached, the
    # page running on meanwhile; the strip gives the distance to the true point.
    browser.navigate(f"http://127.0.0.1:{port}/vdp.html?views=orbit&X0=2")
    started()
    browser.evaluate("""(() => { window.probe = { last: performance.now(), max: 0, long: 0 };
        setInterval(() => { const n = performance.now(); probe.max = Math.max(probe.max, n - probe.last); probe.last = n; }, 4);
        return true; })()""")
    for attempt in range(2):
        base, _ = longest_gap(menu_visit)
        browser.evaluate("probe.max = 0, probe.last = performance.now(), true")
        jobs0 = browser.evaluate("Module.vdpJobs.answeredOfKind[3] || 0")
        time.sleep(3)
        following, jobs1 = browser.evaluate("[probe.max, Module.vdpJobs.answeredOfKind[3] || 0]")
        bound = max(30, 2 * base)
        print(f"views=orbit: {jobs1 - jobs0} of the true orbit's jobs answered in 3 s; 4 ms timer: longest gap "
              f"{following:.1f} ms, {base:.1f} ms over a menu visit (bound {bound:.1f} ms)")
        if jobs1 - jobs0 < 5:
            fail(f"views=orbit: the worker answered {jobs1 - jobs0} of the true orbit's jobs in 3 s")
        if following <= bound:
            break
        if attempt == 1:
            fail("the page stood still while the true orbit was followed")
    # The strip is redrawn now and then: on a loaded machine the distance may show a little later.
    deadline = time.time() + 10
    while not strip_shows("true orbit: ") or strip_shows("true orbit: computing"):
        if time.time() > deadline:
            fail("views=orbit: the strip does not give the distance to the true orbit from the worker")
        time.sleep(0.25)
    if browser.evaluate("Module.vdpJobs.broken"):
        fail("views=orbit: the worker broke while the true orbit was followed")

    # No worker, from the start or once its script fails to load: the page computes on its own
    # thread, and the strip says so, with why.
    browser.call("Page.enable")  # for the scripts run before the page's own
    for what, script, reason in [
            ("a browser without workers", "delete window.Worker;", "none in this browser"),
            ("a worker whose script does not load",
             "{ const Real = Worker; window.Worker = class extends Real { constructor() { super('no-such-worker.js'); } }; }",
             "it did not load")]:
        before = browser.call("Page.addScriptToEvaluateOnNewDocument", source=script)["identifier"]
        browser.navigate(f"http://127.0.0.1:{port}/vdp.html")
        started()
        deadline = time.time() + 10
        while browser.evaluate("Module.vdpJobs.broken") != reason:
            if time.time() > deadline:
                fail(f"{what}: the page's jobs are not broken ('{browser.evaluate('Module.vdpJobs.broken')}')")
            time.sleep(0.1)
        browser.evaluate(RECORD_TRUE_CYCLE_LINES)
        type_k("100")
        time.sleep(2)
        browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=before)
        if not strip_said(f"true cycle (K 100): computing here (no worker: {reason})..."):
            fail(f"{what}: the strip did not say where the true cycle was computed")
        if not strip_said(f"true cycle (K 100): T {period:.10g}  A {amplitude:.10g}"):
            fail(f"{what}: the strip did not show the true cycle for K = 100")
        print(f"{what}: the page computes the true cycle itself, and the strip says so ({reason})")
    # A link's settings are typed into the menu at the start, as vdp-script types the same keys:
    # Space opens the menu, K 5 Enter sets K, Esc closes it.
    browser.navigate(f"http://127.0.0.1:{port}/vdp.html?bare&K=5")
    started()
    time.sleep(4)
    same_plot(canvas("link-k5"), reference_png("k5", "set K 5\nrun 3000000\n"), "vdp.html?bare&K=5")
    browser.navigate(f"http://127.0.0.1:{port}/vdp.html?bare&Sx=60&K=.5")
    started()
    said = browser.evaluate("document.getElementById('notice').textContent")
    if "K=.5 refused" not in said or "Sx" in said:
        fail(f"the link's value .5 was not refused on the page: '{said}'")
    print(f"a link's refused value: '{said}'")
    # A value's bytes as they are: a NUL or a stray byte is refused and said as vdp-script says it.
    for value, says in [("5%00junk", "K=5\\0junk refused"), ("%E2%80%AE5", "not '\\xe2'"), ("5%FF", "K=5\\xff refused")]:
        browser.navigate(f"http://127.0.0.1:{port}/vdp.html?bare&K={value}")
        started()
        said = browser.evaluate("document.getElementById('notice').textContent")
        if says not in said:
            fail(f"K={value} was not refused as '{says}': '{said}'")
        print(f"K={value}: '{said}'")
    no_errors("the links' refusals")

    # A phone: touch only, no key events.
    browser.phone(390, 844)
    browser.navigate(f"http://127.0.0.1:{port}/vdp.html")
    started()
    boxes = browser.evaluate("""['screen', 'strip'].map((id) => {
        const b = document.getElementById(id).getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; })""")
    viewport = browser.evaluate("[document.documentElement.clientWidth, innerHeight]")
    if viewport != [390, 844] or any(l < 0 or t < 0 or r > 390 or b > 844 for l, t, r, b in boxes):
        fail(f"at 390x844 the screen and the strip are not inside the viewport: {boxes}, viewport {viewport}")
    if not browser.evaluate("document.getElementById('keys').classList.contains('shown')"):
        fail("the on-screen keys are not shown on a touch screen")
    help_box = browser.evaluate("""(() => { const b = document.getElementById('help').getBoundingClientRect();
        return [b.left, b.top, b.right]; })()""")
    if help_box[1] < boxes[1][3] or help_box[2] > 390:
        fail(f"the help does not flow below the screen within the width: {help_box}")
    left, top, right, bottom = boxes[0]
    scale = (right - left) / 640

    def tap_screen(column, row):
        """A tap at the whole page position nearest to the pixel's centre (a touch's position is
        whole here); returns the pixel the page maps it to."""
        x, y = round(left + (column + 0.5) * scale), round(top + (row + 0.5) * scale)
        browser.tap(x, y)
        return int((x - left) * 640 / (right - left)), int((y - top) * 480 / (bottom - top))

    def tap_key(label):
        x, y = browser.evaluate(f"""(() => {{ const b = [...document.querySelectorAll('#keys button')]
            .find((k) => k.textContent === '{label}').getBoundingClientRect();
            return [b.left + b.width / 2, b.top + b.height / 2]; }})()""")
        browser.tap(x, y)
        time.sleep(0.3)

    # Below 1x the axes, one pixel wide, still show across the whole screen.
    shot = os.path.join(work, "phone.png")
    browser.screenshot(shot)
    width, _, data = pngpixels.pixels(shot)

    def lit(x, y):
        i = 3 * (y * width + x)
        return max(data[i:i + 3]) > 40

    axis_y, axis_x = int(top + 240.5 * scale), int(left + 320.5 * scale)
    along_x = sum(any(lit(x, y) for y in range(axis_y - 1, axis_y + 2)) for x in range(int(left) + 1, int(right) - 1))
    along_y = sum(any(lit(x, y) for x in range(axis_x - 1, axis_x + 2)) for y in range(int(top) + 1, int(bottom) - 1))
    if along_x < 0.95 * (right - left - 2) or along_y < 0.95 * (bottom - top - 2):
        fail(f"at {scale:.3f}x the axes do not stay visible ({along_x}, {along_y} pixels lit)")
    print(f"phone: screen and strip inside 390x844 at {scale:.3f}x, axes visible; screenshot {shot}")

    # The strip's last line: the keys' help in cyan, a pick's wait in yellow, a note in white.
    def strip_line_has(rgb):
        return browser.evaluate(f"""(() => {{ const d = document.getElementById('strip').getContext('2d')
            .getImageData(0, 44, 640, 8).data;
            for (let i = 0; i < d.length; i += 4) if (d[i] === {rgb[0]} && d[i + 1] === {rgb[1]} && d[i + 2] === {rgb[2]})
              return true;
            return false; }})()""")

    YELLOW, WHITE = (255, 255, 85), (255, 255, 255)
    if strip_line_has(YELLOW):
        fail("the strip says a pick is awaited before any tap")
    tap_screen(10, 10)
    time.sleep(0.5)
    if not browser.evaluate("document.getElementById('screen').classList.contains('pointer')"):
        fail("a tap on the screen did not start a pick")
    if not strip_line_has(YELLOW):
        fail("the strip does not say that the program waits for the pick's click")
    column, row = tap_screen(600, 60)
    time.sleep(1)
    picked = canvas("phone-pick")
    if pixel(picked, column, row) != LIGHT_RED or browser.evaluate(
            "document.getElementById('screen').classList.contains('pointer')"):
        fail("the second tap did not start an orbit at the tapped pixel")
    if strip_line_has(YELLOW):
        fail("the strip still says a pick is awaited after it")
    print(f"phone: two taps pick the start point at the tapped pixel ({column}, {row}); the strip said so meanwhile")

    # The link made now picks the same pixel again.
    browser.tap(*centre("#make-link"))
    time.sleep(0.3)
    picked_link = browser.evaluate("document.querySelector('#link input').value")
    if f"pick={column},{row}" not in picked_link or browser.evaluate("document.getElementById('link').textContent"):
        fail(f"the link after the pick is '{picked_link}'")

    for label in ["Menu", "K", "5", "Enter"]:
        tap_key(label)
    menu = canvas("phone-menu")
    panel = reference_png("k5-menu", "run 1\nmouse 1 10 10\nrun 1\nmouse 0 10 10\nrun 1\n"
                          f"mouse 1 {column} {row}\nrun 1\nmouse 0 {column} {row}\nrun 1\n"
                          "key 32\ntype K5\nkey Enter\n")
    # The panel down to its Epsilon lines, the picked start point with them (the last X and Y
    # are where the plot stood).
    rows = [y for y in range(160, 360) if not 260 <= y < 280]
    wrong = sum(1 for y in rows for x in range(160, 480) if pixel(menu, x, y) != pixel(panel, x, y))
    if wrong:
        fail(f"after the taps Menu, K, 5, Enter the panel is not the program's with K = 5 ({wrong} pixels differ)")
    tap_key("Esc")
    print("phone: the taps Menu, K, 5, Enter show K = 5 and the picked X0, Y0 in the panel; Esc closes it")

    x, y = browser.evaluate("""(() => { const b = document.getElementById('make-link').getBoundingClientRect();
        return [b.left + b.width / 2, b.top + b.height / 2]; })()""")
    browser.tap(x, y)
    time.sleep(0.3)
    link, note = browser.evaluate("""[document.querySelector('#link input').value,
        document.getElementById('link').textContent]""")
    # X0 = (column - 320)/120 has no text of the field (600 and 601 give 7/3 and 281/120): the
    # link has the pick in place of X0 and Y0.
    if "K=5&" not in link or "X0=" in link or f"pick={column},{row}&" not in link or note:
        fail(f"the link button gave '{link}' ({note})")
    print(f"phone: the link button gives {link.split('?', 1)[1]}")

    if strip_line_has(WHITE):
        fail("the strip has a note before anything was saved")
    x, y = browser.evaluate("""(() => { const b = document.getElementById('save').getBoundingClientRect();
        return [b.left + b.width / 2, b.top + b.height / 2]; })()""")
    browser.tap(x, y)
    time.sleep(0.3)
    if not strip_line_has(WHITE):
        fail("after Save PNG the strip does not say where the picture went")
    print("phone: after Save PNG the strip says where the picture went")

    # The strip's pause control by touch.
    x, y = browser.evaluate("""(() => { const b = document.getElementById('strip').getBoundingClientRect();
        return [Math.round(b.left + 444 * b.width / 640), Math.round(b.top + 38 * b.height / document.getElementById('strip').height)]; })()""")
    browser.tap(x, y)
    time.sleep(0.5)
    paused0 = browser.evaluate("Module._vdp_polls()")
    time.sleep(0.5)
    if browser.evaluate("Module._vdp_polls()") != paused0:
        fail("a tap on the strip's pause control did not stop the plot")
    browser.tap(x, y)
    print("phone: a tap on the strip's pause control stops the plot, another starts it again")

    # The strip's controls as page buttons a finger can hit; pause stops the strip's clock and
    # starts it again.
    names = ["pause", "half", "double", "full", "cycle", "nullclines", "field", "time", "fullscreen"]
    heights = browser.evaluate(f"""{names!r}.map((name) => {{
        const b = document.querySelector(`button[data-control="${{name}}"]`);
        return b ? b.getBoundingClientRect().height : 0; }})""")
    if min(heights) < 44:
        fail(f"the control buttons are not all 44 CSS px high: {dict(zip(names, heights))}")
    time.sleep(0.5)
    browser.tap(*centre('button[data-control="pause"]'))
    time.sleep(0.5)
    clock0, polls0 = strip_clock(), browser.evaluate("Module._vdp_polls()")
    time.sleep(1)
    if strip_clock() != clock0 or browser.evaluate("Module._vdp_polls()") != polls0:
        fail("the pause button did not stop the strip's clock")
    browser.tap(*centre('button[data-control="pause"]'))
    time.sleep(1)
    if strip_clock() == clock0:
        fail("the pause button did not start the strip's clock again")
    print(f"phone: {len(names)} control buttons at least {min(heights):.0f} CSS px high; pause stops the strip's clock, "
          "and starts it again")
    no_errors("the phone")

    # The link made after the pick shows what vdp-script shows for the same settings and the
    # pick at that pixel; made again there, it is the same link, its start point the same bits.
    browser.navigate(picked_link)
    started()
    time.sleep(4)
    settings = [item.split("=", 1) for item in picked_link.split("?", 1)[1].split("&")]
    script = "".join(f"set {n} {v}\n" for n, v in settings if n != "pick") + f"run 1\npick {column} {row}\nrun 3000000\n"
    same_plot(canvas("link-pick"), reference_png("link-pick", script), f"the link {picked_link.split('?', 1)[1]}")
    browser.tap(*centre("#make-link"))
    time.sleep(0.3)
    again = browser.evaluate("document.querySelector('#link input').value")
    if again != picked_link:
        fail(f"the link made from the link's page is '{again}', not '{picked_link}'")
    print("phone: the link made after the pick reproduces its start point")

    # Offline: two copies of the page on one origin, under /a/ and /b/, of two versions (the
    # second's worker names another version); each worker keeps its own copy. The first visit
    # requests each file once: the worker keeps what the page loaded.
    site = os.path.join(work, "site")
    os.makedirs(os.path.join(site, "b"))
    os.symlink(web, os.path.join(site, "a"))
    for name in os.listdir(web):
        if name != "service-worker.js":
            os.symlink(os.path.join(web, name), os.path.join(site, "b", name))
    with open(os.path.join(web, "service-worker.js")) as f:
        worker = f.read()
    with open(os.path.join(site, "b", "service-worker.js"), "w") as f:
        f.write(re.sub(r'([0-9a-f]{16})"', r'\1-other"', worker, count=1))  # the version, the cache's name
    requests_log = os.path.join(work, "requests.log")
    copies, copies_port = serve(site, open(requests_log, "w"))
    origin = f"http://127.0.0.1:{copies_port}"
    for copy in ("a", "b"):
        browser.navigate(f"{origin}/{copy}/vdp.html")
        started()
        browser.evaluate("navigator.serviceWorker.ready.then(() => true)")
        time.sleep(2)
        if copy == "a":
            with open(requests_log) as f:
                paths = [line.split('"GET ', 1)[1].split(" ", 1)[0] for line in f if '"GET ' in line]
            counts = {path: paths.count(path) for path in paths}
            files = [f"/a/{name}" for name in ("vdp.html", "vdp.js", "vdp.wasm", "service-worker.js", "vdp.webmanifest",
                                               "icons/vdp-192.png", "icons/vdp-512.png", "icons/vdp.svg")]
            if any(n != 1 for n in counts.values()) or not set(files) <= set(counts):
                fail(f"the first visit did not request each file once: {counts}")
            print(f"first visit: {len(counts)} files requested once each")
            if browser.call("Page.getInstallabilityErrors")["installabilityErrors"]:
                fail(f"the page cannot be installed: {browser.call('Page.getInstallabilityErrors')}")
    no_errors("the copies")
    browser.offline()
    for process in (server, copies):
        process.kill()
        process.wait()
    for copy in ("a", "b"):
        browser.navigate(f"{origin}/{copy}/vdp.html?bare")
        started()
    # The embed mode in a frame, from the worker's cache too.
    browser.evaluate("""(() => { const frame = document.createElement('iframe');
        frame.id = 'embed'; frame.width = 640; frame.height = 480; frame.src = 'vdp.html?bare';
        document.body.append(frame); return true; })()""")
    deadline = time.time() + 30
    while not browser.evaluate("""(() => { const w = document.getElementById('embed').contentWindow;
        return typeof w.Module === 'object' && w.Module.calledRun === true && w.Module._vdp_polls() > 0; })()"""):
        if time.time() > deadline:
            fail("vdp.html?bare did not run in a frame offline")
        time.sleep(0.2)
    no_errors("offline")
    print("offline: installable; with the network cut and no server both copies, /a/ and /b/, run, "
          "and the embed mode in a frame")
    browser.navigate(f"http://127.0.0.1:{port}/vdp.html")
    started()
    deadline = time.time() + 30
    while browser.evaluate("Module.vdpJobs.answered") < 1:
        if time.time() > deadline:
            fail(f"offline the page's worker gave no true cycle ({browser.evaluate('Module.vdpJobs.broken')})")
        time.sleep(0.2)
    print("offline: installable; with the network cut and no server a reload runs the page, and the embed mode in a "
          "frame; the full page's worker answers")
finally:
    if browser:
        browser.close()
    server.kill()
print("ok")
