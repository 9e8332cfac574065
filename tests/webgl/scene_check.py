#!/usr/bin/env python3
"""The web GL layer's picture against Mesa's: builds scene.cpp for the desktop (Mesa, a
surfaceless EGL context) and with emcc on the layer, loads the page in chromium (SwiftShader
WebGL), and compares the two pictures.

Passes when at least 99 % of the pixels are within 2 of Mesa's on every channel and at most
16 pixels of either picture find nothing within 8 in the other's 3 x 3 neighbourhood (lines
and texel edges one pixel apart are the rasterisers' freedom; anything missing, extra or
wrongly coloured is not). Prints the figures, writes mesa.png, web.png and diff.png into the
build folder; exit status 0 on a pass, 1 on a wrong picture, 2 when something could not run.

    tests/webgl/scene_check.py BUILD_DIR [--route layer|emulation]

`--route emulation` builds the same scene on Emscripten's legacy GL emulation instead, for
comparison only: it lacks calls the scene makes (see scene.cpp), which that build leaves out.
"""
import argparse
import base64
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402
from pictures import run  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WARNINGS = ["-std=c++20", "-O2", "-Wall", "-Wextra", "-Wpedantic", "-I" + SOURCE]


def build_native(out):
    binary = os.path.join(out, "scene_native")
    run(["g++", *WARNINGS, os.path.join(SOURCE, "tests/webgl/scene.cpp"),
         os.path.join(SOURCE, "platform/headless/headless_gl.cpp"), "-lEGL", "-lGL", "-lGLU", "-o", binary])
    ppm = os.path.join(out, "mesa.ppm")
    run([binary, ppm])
    with open(ppm, "rb") as f:
        return pictures.read_ppm(f.read())


def build_web(out, route):
    env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
    common = ["-sEXPORTED_RUNTIME_METHODS=UTF8ToString", "-sSINGLE_FILE=1", "-o", os.path.join(out, "scene.js")]
    scene = os.path.join(SOURCE, "tests/webgl/scene.cpp")
    if route == "layer":
        command = ["emcc", *WARNINGS, scene, *pictures.gl_layer_sources(SOURCE), *common]
    else:
        command = ["emcc", *WARNINGS, "-DGL_ON_EMULATION", scene, "-sLEGACY_GL_EMULATION=1",
                   "-sGL_UNSAFE_OPTS=0", "-sGL_FFP_ONLY=0", *common]
    run(command, env=env)
    with open(os.path.join(SOURCE, "tests/webgl/scene.html")) as f, open(os.path.join(out, "index.html"), "w") as g:
        g.write(f.read())


def load_page(out):
    """The picture the page made, after its main has run; exits on a failed check."""
    url = "file://" + os.path.join(os.path.abspath(out), "index.html")
    dom = pictures.finished_page(url, "picture", 180)
    match = re.search(r'<pre id="picture">([^<]*)</pre>', dom)
    text = match.group(1) if match else "no picture element"
    if not match or text.startswith("failed") or text == "pending":
        print(f"page: {text}")
        sys.exit(1)
    return pictures.read_ppm(base64.b64decode(text))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--route", choices=["layer", "emulation"], default="layer")
    args = parser.parse_args()
    out = os.path.join(args.build_dir, "webgl-scene-" + args.route)
    os.makedirs(out, exist_ok=True)

    mesa = build_native(out)
    build_web(out, args.route)
    web = load_page(out)
    differences = pictures.compare(mesa, web)
    width, height, _ = mesa
    pictures.write_png(os.path.join(out, "mesa.png"), *mesa)
    pictures.write_png(os.path.join(out, "web.png"), *web)
    pictures.write_png(os.path.join(out, "diff.png"), width, height,
                       pictures.difference_picture(differences, width, height))
    close = sum(1 for d in differences if d <= 2) / len(differences)
    lost = pictures.unmatched(mesa, web)
    print(f"{args.route}: {pictures.summary(differences, width)}")
    print(f"{args.route}: {100 * close:.2f} % within 2; {len(lost)} pixels unmatched nearby {lost[:8]}")
    if close < 0.99 or len(lost) > 16:
        print(f"FAIL: the picture differs from Mesa's (see {out}/diff.png)")
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
