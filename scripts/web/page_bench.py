"""Two builds of the page side by side in headless Chromium: loads of this build's vdp.html and
of an older build's alternate, each measured over the same time, so that a shared machine's
load falls on both alike. Prints each load's steps per second, each build's median and spread
(lowest to highest), and the ratio of the medians. Then, on this build's full page (the strip,
which computes the true cycle of each new K), the longest gap of a 4 ms timer on the page's
main thread after K is set to 100, 90 and 80 through the menu.

    python3 scripts/web/page_bench.py WEB_BUILD_DIR OLDER_WEB_BUILD_DIR [LOADS] [SECONDS] [QUERY]

LOADS loads of each (default 5), each measured for SECONDS (default 4) after a second's warm
up; QUERY is the page's query (default "bare", the screen alone).
"""
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from cdp import Browser, fail, serve, wait_started  # noqa: E402

builds = [os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])]
loads = int(sys.argv[3]) if len(sys.argv) > 3 else 5
seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 4.0
query = sys.argv[5] if len(sys.argv) > 5 else "bare"
work = tempfile.mkdtemp(prefix="vdp-page-bench-")


def steps_per_second(browser):
    polls0, t0 = browser.evaluate("[Module._vdp_polls(), performance.now()]")
    time.sleep(seconds)
    polls1, t1 = browser.evaluate("[Module._vdp_polls(), performance.now()]")
    return (polls1 - polls0) / ((t1 - t0) / 1000)


# The longest gap between two runs of a 4 ms timer while the menu takes "K value": the menu key,
# the letter, the digits, Enter and Esc, queued as the on-screen keys queue them.
GAP = """(async () => {
  let last = performance.now(), longest = 0;
  const timer = setInterval(() => { const now = performance.now(); longest = Math.max(longest, now - last); last = now; }, 4);
  for (const c of [32, 75, ...Array.from('%s', ch => ch.charCodeAt(0)), 13, 27]) Module._vdp_key(c);
  await new Promise(done => setTimeout(done, 1500));
  clearInterval(timer);
  return longest;
})()"""

servers = [serve(b) for b in builds]
browser = None
try:
    browser = Browser("about:blank", work)
    rates = [[], []]
    for load in range(loads):
        for i, (_, port) in enumerate(servers):
            browser.navigate(f"http://127.0.0.1:{port}/vdp.html?{query}")
            wait_started(browser)
            time.sleep(1)
            rate = steps_per_second(browser)
            rates[i].append(rate)
            print(f"load {load + 1} {'this' if i == 0 else 'older'}: {rate:.4g} steps/s", flush=True)
    medians = [statistics.median(r) for r in rates]
    for name, r, m in zip(("this", "older"), rates, medians):
        print(f"{name}: median {m:.4g} steps/s, spread {min(r):.4g} to {max(r):.4g} ({loads} loads of {seconds:g} s)")
    print(f"ratio of the medians: {medians[0] / medians[1]:.3f}")

    browser.navigate(f"http://127.0.0.1:{servers[0][1]}/vdp.html")
    wait_started(browser)
    time.sleep(1)
    if browser.evaluate("typeof Module._vdp_key") != "function":
        print("this build has no _vdp_key: no K change measured")
    else:
        for k in ("100", "90", "80"):
            print(f"longest gap of a 4 ms timer after K = {k}: {browser.evaluate(GAP % k):.0f} ms", flush=True)
finally:
    if browser:
        browser.close()
    for server, _ in servers:
        server.kill()
