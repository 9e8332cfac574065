#!/usr/bin/env python3
"""The show's moments drawn on the web GL layer in chromium against the same frames on Mesa.

Builds show_frames.cpp twice: for the desktop against the libraries of a desktop build (the
capture tool's, which draws exactly these frames) and with emcc against the libraries of the
web build and the GL layer (platform/web/gl11*.cpp); runs both and compares each moment (boot screen, noise
bands, tunnel, letterbox with the first page, F1 read-out, F2 wireframe).

A moment passes when at least 99 % of its pixels are within 2 of Mesa's and at most 150
(0.05 %) of either picture's pixels find nothing within 8 in the other's 3 x 3 neighbourhood.
Writes NAME-mesa.png, NAME-web.png and NAME-diff.png into OUT. Exit status 0 when all pass,
1 when a picture is wrong, 2 when something could not run.

    tests/webgl/show_check.py DESKTOP_BUILD WEB_BUILD OUT [--route layer|emulation] [--size WxH]

`--size` draws at another window size than 640 x 480 (from 820 rows on, the tunnel's clouds
take their reduced path).

`--route emulation` draws the web side on Emscripten's legacy GL emulation (with
tests/webgl/emulation_gaps.cpp), for comparison.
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
MOMENTS = ["boot", "noise", "tunnel", "letterbox", "readout", "wireframe"]
# The libraries in link order, below a build folder.
LIBRARIES = ["libintrolib.a", "libmodplayer.a", "libqplatform.a", "libmodplayer_core.a", "libqplatform_core.a",
             "resources/libqresources.a"]


def desktop_pictures(build, out, size):
    binary = os.path.join(out, "show_native")
    libraries = [os.path.join(build, p) for p in
                 ["tools/capture/libcapture_core.a", "tools/xmrender/libxmrender_core.a", *LIBRARIES[:3],
                  "platform/libqplatform_capture.a", *LIBRARIES[3:], "libqplatform.a"]]
    run(["g++", "-std=c++20", "-O2", *size, "-I" + SOURCE, os.path.join(SOURCE, "tests/webgl/show_frames.cpp"), "-o",
         binary, *libraries, "-lSDL2", "-lEGL", "-lGL", "-lGLU", "-lpthread", "-ldl"])
    print(run([binary, out]).stdout, end="")
    found = {}
    for name in MOMENTS:
        with open(os.path.join(out, name + ".ppm"), "rb") as f:
            found[name] = pictures.read_ppm(f.read())
    return found


def web_pictures(build, out, route, size):
    env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
    if route == "layer":
        gl = pictures.gl_layer_sources(SOURCE)
    else:
        gl = ["-DGL_ON_EMULATION", os.path.join(SOURCE, "tests/webgl/emulation_gaps.cpp"),
              "-sLEGACY_GL_EMULATION=1", "-sGL_UNSAFE_OPTS=0"]
    run(["emcc", "-std=c++20", "-O2", *size, "-I" + SOURCE, os.path.join(SOURCE, "tests/webgl/show_frames.cpp"),
         os.path.join(SOURCE, "tools/capture/timeline.cpp"), os.path.join(SOURCE, "tools/xmrender/render.cpp"),
         *gl, *[os.path.join(build, p) for p in LIBRARIES],
         "-sINITIAL_MEMORY=268435456", "-sEXPORTED_RUNTIME_METHODS=UTF8ToString", "-sSINGLE_FILE=1", "-o",
         os.path.join(out, "show.js")], env=env)
    with open(os.path.join(SOURCE, "tests/webgl/show.html")) as f, open(os.path.join(out, "index.html"), "w") as g:
        g.write(f.read())
    url = "file://" + os.path.join(os.path.abspath(out), "index.html")
    dom = pictures.finished_page(url, "pictures", 900)
    found = {}
    for name in MOMENTS:
        match = re.search(r'<pre id="moment-%s">([^<]*)</pre>' % name, dom)
        if not match:
            state = re.search(r'<div id="pictures">([^<]*)', dom)
            print(f"page: no picture of {name} ({state.group(1) if state else 'no page'})")
            sys.exit(1)
        found[name] = pictures.read_ppm(base64.b64decode(match.group(1)))
    return found


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("desktop_build")
    parser.add_argument("web_build")
    parser.add_argument("out")
    parser.add_argument("--route", choices=["layer", "emulation"], default="layer")
    parser.add_argument("--size", default="640x480")
    args = parser.parse_args()
    desktop_build, web_build, out, route = args.desktop_build, args.web_build, args.out, args.route
    width, height = (int(v) for v in args.size.split("x"))
    size = [f"-DFRAME_WIDTH={width}", f"-DFRAME_HEIGHT={height}"]
    os.makedirs(out, exist_ok=True)
    mesa = desktop_pictures(desktop_build, out, size)
    web = web_pictures(web_build, out, route, size)
    failed = False
    for name in MOMENTS:
        width, height, pixels = mesa[name]
        differences = pictures.compare(mesa[name], web[name])
        close = sum(1 for d in differences if d <= 2) / len(differences)
        lost = pictures.unmatched(mesa[name], web[name])
        # A moment drawn as nothing on both sides would match: the reference must show something.
        colours = len({pixels[i:i + 3] for i in range(0, len(pixels), 3)})
        pictures.write_png(os.path.join(out, name + "-mesa.png"), *mesa[name])
        pictures.write_png(os.path.join(out, name + "-web.png"), *web[name])
        pictures.write_png(os.path.join(out, name + "-diff.png"), width, height,
                           pictures.difference_picture(differences, width, height))
        wrong = close < 0.99 or len(lost) > 150 or colours < 4
        failed = failed or wrong
        print(f"{name}: {pictures.summary(differences, width)}; {100 * close:.2f} % within 2, "
              f"{len(lost)} unmatched nearby, {colours} colours in Mesa's: {'FAIL' if wrong else 'pass'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
