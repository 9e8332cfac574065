#!/usr/bin/env python3
"""Prints how fast frame_bench.cpp draws in chromium (software WebGL) on each GL route: the
web layer and Emscripten's legacy GL emulation. A benchmark, not a test: say the machine's load
beside its figures.

    tests/webgl/frame_bench.py BUILD_DIR
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGE = """<!doctype html><html><body style="margin:0"><canvas id="canvas" width="640" height="480"></canvas>
<script>var Module = { canvas: document.getElementById('canvas') };</script><script src="bench.js"></script>
</body></html>"""


def build(out, route):
    env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
    source = os.path.join(SOURCE, "tests/webgl/frame_bench.cpp")
    command = ["emcc", "-std=c++20", "-O2", "-I" + SOURCE, source, "-sSINGLE_FILE=1", "-o",
               os.path.join(out, "bench.js")]
    if route == "layer":
        command += pictures.gl_layer_sources(SOURCE)
    else:
        command += ["-DGL_ON_EMULATION", "-sLEGACY_GL_EMULATION=1", "-sGL_UNSAFE_OPTS=0"]
    subprocess.run(command, env=env, check=True, capture_output=True)
    with open(os.path.join(out, "index.html"), "w") as f:
        f.write(PAGE)


def measure(out):
    """The page's figure line; chromium runs until it has printed it or 120 s have passed."""
    url = "file://" + os.path.join(os.path.abspath(out), "index.html")
    browser = subprocess.Popen(
        ["chromium", "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
         "--enable-logging=stderr", "--v=0", "--remote-debugging-port=0", "--window-size=640,480", url],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    line = None
    try:
        for text in browser.stderr:
            match = re.search(r'"(frame_bench: [^"]*)"', text)
            if match:
                line = match.group(1)
                break
    finally:
        browser.terminate()
        browser.wait(timeout=30)
    return line or "frame_bench: no figures"


def main():
    for route in ("layer", "emulation"):
        out = os.path.join(sys.argv[1], "webgl-bench-" + route)
        os.makedirs(out, exist_ok=True)
        build(out, route)
        print(f"{route}: {measure(out)}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
