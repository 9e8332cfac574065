#!/usr/bin/env python3
"""The web page's figures, in Debian's chromium with software GL (no GPU here): headless with
WebGL through SwiftShader, as the tests run it, and with a window on a private Xvfb with WebGL
through ANGLE on Mesa's llvmpipe (GL="swiftshader" or GL="llvmpipe" picks one):

- page weight: each file of the page's folder compressed with gzip -9, as a server that
  compresses would send it, and the total (goal: under 400 KB);
- from the answer to the first frame: qv.firstFrameAt - qv.answeredAt (goal: under 500 ms);
- frames a second over SECONDS of the show, at 640 x 480 (No; goal: at least 60) and full
  screen (Yes, in a 1920 x 1080 browser window);
- the mixing's share of the main thread: the milliseconds the page spent mixing over the wall
  time of the same stretch; beside it, the sound frames the device played before the mixing
  had rewritten them (qv.lateFrames: a listener hears those as a stale block).

Each figure is the median of RUNS runs (each in a fresh browser), printed with every run's
value and the machine's load (uptime) before and after: a figure a busy machine produced is
not a figure until measured again quietly.

    bench/web_bench.py [PAGE_DIR]     (environment: RUNS=3 SECONDS=10 GL="swiftshader llvmpipe";
                                       PAGE_DIR defaults to build-web/web)

Not part of ./test.sh: the figures depend on the machine and on what else it is doing.
"""
import gzip
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402
from serve import Server  # noqa: E402

RUNS = int(os.environ.get("RUNS", "3"))
# The browser's software GL: SwiftShader (headless, as the tests run it) and Mesa's llvmpipe
# (ANGLE on GL, a browser window on a private Xvfb of 1920 x 1080).
GLS = os.environ.get("GL", "swiftshader llvmpipe").split()
SECONDS = float(os.environ.get("SECONDS", "10"))
MODES = [
    # name, answer button, browser window
    ("640 x 480", "#no", (1280, 800)),
    ("full screen", "#yes", (1920, 1080)),
]


def load():
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


def weight(folder):
    print(f"page weight ({folder}), gzip -9:")
    total_raw = total = 0
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            continue
        data = open(path, "rb").read()
        packed = len(gzip.compress(data, 9))
        total_raw += len(data)
        total += packed
        print(f"  {name:24} {len(data) / 1024:9.1f} KB  gzip {packed / 1024:8.1f} KB")
    print(f"  {'total':24} {total_raw / 1024:9.1f} KB  gzip {total / 1024:8.1f} KB   (goal: under 400 KB)")


def one_run(server, selector, window, gl):
    with cdp.Browser(*window, gl=gl) as browser:
        page = browser.new_page()
        page.navigate(server.url("index.html"))
        page.wait_for("window.qv && qv.state === 'question'", timeout=60)
        page.click(selector)
        page.wait_for("qv.state === 'running' && qv.firstFrameAt !== null", timeout=30)
        first = page.evaluate("qv.firstFrameAt - qv.answeredAt")
        size = page.evaluate("[document.getElementById('canvas').width, document.getElementById('canvas').height]")
        # From the music's start on (the boot screen is lighter than the show).
        page.wait_for("qv.show().seconds >= 4", timeout=60)
        a = page.evaluate("[qv.frames, performance.now(), qv.mixMs, qv.lateFrames]")
        time.sleep(SECONDS)
        b = page.evaluate("[qv.frames, performance.now(), qv.mixMs, qv.lateFrames]")
        problems = page.problems()
        wall = b[1] - a[1]
        return {"first": first, "fps": (b[0] - a[0]) * 1000 / wall, "mix": (b[2] - a[2]) / wall,
                "size": size, "late": b[3] - a[3], "problems": problems}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-web", "web")
    if not os.path.isfile(os.path.join(folder, "index.html")):
        sys.exit(f"no page in {folder}: build it with cmake --preset web && cmake --build --preset web")
    print("load before:", load())
    weight(folder)
    xvfb = None
    if "llvmpipe" in GLS:
        # Xvfb picks a free display itself and writes its number.
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        os.environ["DISPLAY"] = ":" + os.read(read, 16).decode().strip()
        os.close(read)
    try:
        with Server(folder) as server:
            results = runs(server)
    finally:
        if xvfb:
            xvfb.kill()
    print(f"medians of {RUNS} runs, {SECONDS:g} s of the show each:")
    for (gl, name), rs in results.items():
        print(f"  {gl:11} {name:12} first frame {statistics.median(r['first'] for r in rs):6.0f} ms (goal under 500)   "
              f"{statistics.median(r['fps'] for r in rs):6.1f} frames/s"
              + ("  (goal at least 60)" if name == "640 x 480" else "")
              + f"   mixing {100 * statistics.median(r['mix'] for r in rs):5.2f} % of the main thread")
    print("load after:", load())


def runs(server):
    results = {(gl, name): [] for gl in GLS for name, _, _ in MODES}
    for run in range(RUNS):
        # The modes in turns, so that a change of load falls on each.
        for gl in GLS:
            for name, selector, window in MODES:
                r = one_run(server, selector, window, gl)
                results[(gl, name)].append(r)
                print(f"run {run + 1} {gl} {name}: canvas {r['size'][0]} x {r['size'][1]}, first frame {r['first']:.0f} ms, "
                      f"{r['fps']:.1f} frames/s, mixing {100 * r['mix']:.2f} % of the main thread, "
                      f"{r['late']} sound frames played before they were mixed"
                      + (f"; page problems: {r['problems'][:3]}" if r["problems"] else ""), flush=True)
    return results


if __name__ == "__main__":
    main()
