#!/usr/bin/env python3
"""The intro's web page in a real browser: Debian's chromium, headless, with WebGL through
SwiftShader, driven through its DevTools protocol, the page served by a plain local server.

    page_test.py show PAGE_DIR CAPTURE XMRENDER MODULE INTRO
    page_test.py answers PAGE_DIR
    page_test.py touch PAGE_DIR
    page_test.py play PAGE_DIR SECONDS

show: one run as a person would see it: the page loads with no error and asks its question;
a click on No gives the 640 x 480 show, which runs; screenshots of the boot screen, the noise
bands, the tunnel and the letterbox with the first page are held against the capture tool's
frames of the same show seconds, and the debug read-out (F1) against the Linux intro's own in
its window under Xvfb; every comparison is also run on wrong pictures and must reject each;
F2 (outlines), F3 (scanlines) and F4 (letterbox) act and come back, Space takes the page to full
screen and back, and none of these keys keeps its meaning in the browser; the sound the page
mixed is xmrender's render byte for byte, and none of it was played before it was mixed;
Escape ends the show: the page says so, offers to start again, and mixes no more.

answers: each way to answer the question (the buttons, and Escape, Enter, N, Y from the
keyboard) gives the show at its size, and Escape ends it.

touch: the page on phones' and tablets' screens with touch (chromium's device emulation, a
table of screens): a tap on No gives a window that fits the screen (640 x 480 CSS pixels or
less, its aspect kept) in device pixels, and the show drawn at that size; turning the device
re-fits it and the show follows; a tap is F1 (the read-out) for the show; a double tap
takes the show to full screen (the screen in device pixels, in either orientation) and back;
on the phone's full screen, once the letterbox is on, a screenshot shows the whole logo inside
the screen, centred across, where the show drew it; a swipe scrolls nothing; a long press or
the close control ends the show as Escape does.

play: the show with its sound on for SECONDS of music, then Escape (for pulse_sound.sh, which
records what the sound server played).

Exit status 0 when every check holds; each check prints one line, ok or FAIL, with what it saw.
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import pictures as P  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import picture as desktop_picture  # noqa: E402  (the desktop tests' judge of the window)
from serve import Server  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FPS = 60  # frames a second of the reference capture
BYTES_PER_SECOND = 44100 * 4
# Seconds of the show at which the pictures are taken (the boot screen as soon as the show
# runs; the noise bands between 1 and 3 s; the tunnel in order 0, before the first bounce of
# the emblem at order 1; the letterbox with page 1, well inside orders 2 and 3) and how long
# the capture runs to have frames around all of them.
NOISE_AT, TUNNEL_AT, LETTERBOX_AT = 2.0, 7.0, 24.0
CAPTURE_SECONDS = 26
# The sound compared: the first seconds the page mixed against xmrender's render.
SOUND_SECONDS = 16
# Turns of a 10 ms timer (the mixer's period) in which a stopped show must mix nothing.
MIXER_TURNS = 100

failures = []


def check(ok, what, seen=""):
    print(("ok: " if ok else "FAIL: ") + what + (f" ({seen})" if seen else ""), flush=True)
    if not ok:
        failures.append(what)
    return ok


def listed(problems, most=5):
    """The page's problems in one line, the first few of them."""
    more = f"; and {len(problems) - most} more" if len(problems) > most else ""
    return "; ".join(problems[:most]) + more


def fatal(what):
    check(False, what)
    raise SystemExit(1)


# --- the page ----------------------------------------------------------------------------------
def visible(page, selector):
    return page.evaluate(f"""(() => {{ const e = document.querySelector('{selector}');
        if (!e) return false; const s = getComputedStyle(e); const r = e.getBoundingClientRect();
        return s.display !== 'none' && s.visibility !== 'hidden' && r.width > 0 && r.height > 0; }})()""")


def canvas_size(page):
    return page.evaluate("""(() => { const c = document.getElementById('canvas');
        const r = c.getBoundingClientRect();
        return [c.width, c.height, Math.round(r.width), Math.round(r.height), devicePixelRatio]; })()""")


def open_page(browser, server, screen=None):
    """The page loaded, on a phone's or tablet's screen (width, height, device pixels per CSS
    pixel) when one is given."""
    page = browser.new_page()
    if screen:
        page.emulate(*screen)
    page.navigate(server.url("index.html?test"))
    try:
        page.wait_for("window.qv && qv.state !== 'loading'", timeout=60)
    except cdp.CdpError as e:
        fatal(f"the page did not get past loading: {e}; problems: {page.problems()}")
    # Every key the page receives, and whether the page kept it from the browser (read after
    # the event has run its course).
    page.evaluate("""window.qvKeys = []; addEventListener('keydown', e =>
        setTimeout(() => qvKeys.push([e.key, e.defaultPrevented])), true); true""")
    return page


def question_shows(page):
    state = page.evaluate("qv.state")
    caption = page.evaluate("document.getElementById('question-caption')?.textContent ?? null")
    text = page.evaluate("document.getElementById('question-text')?.textContent ?? null")
    check(state == "question" and visible(page, "#question") and visible(page, "#yes") and visible(page, "#no"),
          "the question is up with its two buttons", f"state {state}")
    check(caption is not None and "quorvex" in caption.lower(), "the question has the program's caption",
          repr(caption))
    check(text is not None and text.strip() == "fullscreen mode?", "the question asks 'fullscreen mode?'", repr(text))


def show_runs(page, width, height, how):
    try:
        page.wait_for("qv.state === 'running' && qv.frames >= 2", timeout=30)
    except cdp.CdpError as e:
        return check(False, f"{how}: the show runs", str(e))
    frames = page.evaluate("qv.frames")
    page.wait_for(f"qv.frames >= {frames + 5}", timeout=10)
    size = canvas_size(page)
    check(size[:4] == [width, height, width, height], f"{how}: a {width} x {height} canvas",
          f"canvas {size[0]} x {size[1]}, on the page {size[2]} x {size[3]} at device pixel ratio {size[4]}")
    return check(not visible(page, "#question"), f"{how}: the question is gone and the show runs",
                 f"{page.evaluate('qv.frames') - frames} frames more")


def end_with_escape(page, how):
    # With the music playing (it starts 3 s into the show), so that its stop is seen.
    try:
        page.wait_for("qv.mixedBlocks > 0", timeout=30)
    except cdp.CdpError as e:
        seen = page.evaluate("JSON.stringify({show: qv.show(), audio: qv.audio, "
                             "userActivation: navigator.userActivation.hasBeenActive})")
        check(False, f"{how}: the music starts", f"{e}; {seen}")
    page.tap("Escape")
    try:
        page.wait_for("qv.state === 'ended'", timeout=10)
    except cdp.CdpError as e:
        return check(False, f"{how}: Escape ends the show", str(e))
    check(page.evaluate("qv.exitCode") == 27, f"{how}: Escape ends the show with the code 27",
          f"exitCode {page.evaluate('qv.exitCode')}")
    check(visible(page, "#ended") and visible(page, "#again"), f"{how}: the page says the show ended and offers it again")
    blocks = page.evaluate("qv.mixedBlocks")
    # A mixer still running would mix a block within a few turns of its 10 ms timer: the page
    # runs a hundred turns of a timer of its own (a second at the least, longer when the page
    # is starved of the processor) before the count is read again.
    turns = page.evaluate(f"""new Promise((resolve) => {{ let n = 0;
        const timer = setInterval(() => {{ if (++n === {MIXER_TURNS}) {{ clearInterval(timer); resolve(n); }} }}, 10); }})""",
                          timeout=60)
    later = page.evaluate("qv.mixedBlocks")
    check(later == blocks, f"{how}: the music stops (no block mixed in {turns} turns of the mixer's timer after)",
          f"{blocks} then {later}")


# The page draws a frame and then waits for the next animation frame (page.js's nextFrame asks
# requestAnimationFrame for it). The test's hold stands in that wait: once a frame it waits for
# has been drawn, the page gets its next animation frame only when the test lets go, so the
# canvas keeps showing that frame while the screenshot is taken, however long that takes on a
# busy machine, and the show's probe tells what the frame was drawn with: its show seconds,
# song position and layers. The show's own timer runs on meanwhile, as through any slow frame.
HOLD = """(() => { if (window.qvHold) return true;
    const askFrame = window.requestAnimationFrame.bind(window);
    const hold = window.qvHold = {until: null, resume: null, frame: null};
    window.requestAnimationFrame = (callback) => askFrame((time) => {
        if (hold.until && hold.until()) {
            hold.until = null;
            hold.frame = Object.assign(qv.show(), {frames: qv.frames, layers: Module._qvShowLayers()});
            hold.resume = () => askFrame(callback);
        } else {
            callback(time);
        }
    });
    hold.at = (until) => { hold.frame = null; hold.until = until; return true; };
    hold.release = () => { const resume = hold.resume; hold.resume = null; if (resume) resume(); return true; };
    return true; })()"""
DEBUG_ON = "(Module._qvShowLayers() & 512) !== 0"


def held(page, until=None, timeout=60):
    """Holds the first frame drawn from now on for which the JavaScript `until` is true (the
    frame held before, if any, is let go first); with no `until`, waits for the hold already
    asked for. The probe's reading of the held frame: its show seconds, song order and row,
    frame count and layers."""
    if until is not None:
        page.evaluate(f"qvHold.at(() => {until}) && qvHold.release()")
    try:
        return page.wait_for("qvHold.resume && qvHold.frame", timeout=timeout, interval=0.02)
    except cdp.CdpError as e:
        fatal(f"no frame drawn with {until} ({e}); the show at {page.evaluate('JSON.stringify(qv.show())')}; "
              f"problems: {listed(page.problems())}")


def shot(page, until="true"):
    """A screenshot of the first frame drawn from now on for which `until` holds (see held),
    kept on the canvas for it: the picture's file (PNG, decoded later: P.decode) and the
    probe's reading of the frame. The page stays on that frame until the next shot or
    release(page)."""
    frame = held(page, until)
    data = page.screenshot("#canvas")
    still = page.evaluate("qv.frames")
    if still != frame["frames"]:
        fatal(f"the held frame {frame['frames']} moved on to {still} during its screenshot")
    return data, frame


def release(page):
    page.evaluate("qvHold.release()")


def wait_seconds(page, seconds):
    page.wait_for(f"qv.show().seconds >= {seconds}", timeout=seconds + 60, interval=0.1)


def ref(refs, k):
    return P.load(P.frame_path(refs, max(0, min(k, CAPTURE_SECONDS * FPS - 1))))


def nearest(t):
    return int(round(t * FPS))


# --- the comparisons -------------------------------------------------------------------------
# Each takes the picture and returns (verdict, figures). The limits are set from what this
# machine's chromium gives against the capture's frames (see the figures each run prints) with
# a margin, and each must reject every wrong picture.
# Share of differing pixels where the picture is fixed by the time: none differ here; 0.2 % (614
# pixels of the whole picture) leaves room for a few edges rasterised otherwise. The wrong
# pictures differ in 5 % and more.
FIXED_LIMIT = 0.002


def noise_frames(refs):
    """The capture's frames of the noise bands' second half-second."""
    return [ref(refs, k) for k in range(66, 180, 6)]


class Boot:
    """The boot screen is the same picture in every frame until the noise starts at 1 s; a
    picture the page could give only later (a slow machine: the show's timer runs from the
    display's creation, before the first frame) is judged on what the boot layer draws over
    the noise, which stays the same until 3 s."""
    name = "boot screen"

    def __init__(self, refs, t):
        self.ref = ref(refs, nearest(t))
        self.mask = None if t < 1.0 else P.fixed_pixels(noise_frames(refs))

    def judge(self, img):
        share = P.differing(img, self.ref, self.mask)
        where = "of the pixels" if self.mask is None else "of the boot layer's pixels over the noise"
        return share <= FIXED_LIMIT, f"{share:.4f} {where} differ, at most {FIXED_LIMIT}"


class Noise:
    name = "noise bands"
    # The capture's frames of the bands' second half-second: what the boot layer draws over
    # them is what they all share; the bands' measures span a range over them.
    MARGIN = {"chroma": 8.0, "flat": 0.02, "mean": 8.0}

    def __init__(self, refs, t):
        frames = noise_frames(refs)
        self.fixed = P.fixed_pixels(frames)
        self.ref = ref(refs, nearest(t))
        stats = [dict(P.noise_measures(f, self.fixed), mean=P.measures(f, ~self.fixed)["mean"]) for f in frames]
        self.range = {k: (min(s[k] for s in stats), max(s[k] for s in stats)) for k in self.MARGIN}

    def judge(self, img):
        share = P.differing(img, self.ref, self.fixed)
        got = dict(P.noise_measures(img, self.fixed), mean=P.measures(img, ~self.fixed)["mean"])
        ok = share <= FIXED_LIMIT and all(P.within(got[k], *self.range[k], m) for k, m in self.MARGIN.items())
        figures = f"boot layer over the bands: {share:.4f} differ; " + ", ".join(
            f"{k} {got[k]:.3f} in [{self.range[k][0]:.3f}, {self.range[k][1]:.3f}] +- {m}" for k, m in self.MARGIN.items())
        return ok, figures


class Moving:
    """A scene of moving, random stars: the measures of a region against the range of the
    capture's frames within a second of the picture's time, and a fixed part pixel by pixel."""
    MARGIN = {"mean": 6.0, "lit": 0.05, "hist": 0.15}

    def __init__(self, refs, t, moving, fixed):
        k = nearest(t)
        frames = [ref(refs, j) for j in range(k - FPS, k + FPS + 1, 6)]
        self.moving, self.fixed = moving, fixed
        self.ref = ref(refs, k)
        stats = [P.measures(f, moving) for f in frames]
        self.hist = np.mean([s["hist"] for s in stats], axis=0)
        for s in stats:
            s["hist"] = P.hist_distance(s["hist"], self.hist)
        self.range = {key: (min(s[key] for s in stats), max(s[key] for s in stats)) for key in self.MARGIN}
        self.range["hist"] = (0.0, self.range["hist"][1])

    def judge(self, img):
        share = P.differing(img, self.ref, self.fixed)
        got = P.measures(img, self.moving)
        got["hist"] = P.hist_distance(got["hist"], self.hist)
        ok = share <= self.fixed_limit and all(P.within(got[k], *self.range[k], m) for k, m in self.MARGIN.items())
        figures = f"{self.fixed_name}: {share:.4f} differ, at most {self.fixed_limit}; " + ", ".join(
            f"{k} {got[k]:.3f} in [{self.range[k][0]:.3f}, {self.range[k][1]:.3f}] +- {m}" for k, m in self.MARGIN.items())
        return ok, figures


class Tunnel(Moving):
    name = "tunnel"
    fixed_name = "emblem at rest"
    # The emblem is drawn over the moving tunnel, adding its colour: the stars behind it differ.
    fixed_limit = 0.10

    def __init__(self, refs, t):
        emblem = P.region_mask((P.HEIGHT, P.WIDTH), [(4, 446, 36, 478)])
        super().__init__(refs, t, ~P.region_mask((P.HEIGHT, P.WIDTH), [(0, 440, 40, 480)]), emblem)


class Letterbox(Moving):
    name = "letterbox with the first page"
    fixed_name = "the bars with the logo and the blue lines"
    fixed_limit = FIXED_LIMIT

    def __init__(self, refs, t):
        shape = (P.HEIGHT, P.WIDTH)
        # The top bar, its blue line, the bottom blue line and the bottom bar between the
        # emblem (which hops on the beat) and the tags (which pulse with the show clock).
        bars = P.region_mask(shape, [(0, 0, 640, 116), (0, 436, 640, 440), (40, 440, 556, 480)])
        middle = P.region_mask(shape, [(0, 132, 640, 420)])
        super().__init__(refs, t, middle, bars)


def compare(scene, img, t, wrong):
    """The verdict on the page's picture, and on each wrong picture, which must be rejected."""
    ok, figures = scene.judge(img)
    check(ok, f"{scene.name} at {t:.3f} s matches the capture's frame {nearest(t)}", figures)
    for name, bad in wrong.items():
        rejected, figures = scene.judge(bad)
        check(not rejected, f"{scene.name}: the comparison rejects {name}", figures)
    return ok


def save(img, path):
    subprocess.run(["/usr/bin/convert", "-size", f"{img.shape[1]}x{img.shape[0]}", "-depth", "8", "rgb:-", path],
                   input=img.tobytes(), check=True)


# --- the debug read-out -------------------------------------------------------------------------
# Thirteen lines of glyphs 8 pixels wide and 16 high from (500, 120) at 640 x 480; the lines
# whose text is fixed here: the title, width, height and scale unit, and the closing line.
FIXED_LINES = [(500, 120 + 16 * k, 636, 136 + 16 * k) for k in (0, 1, 2, 3, 12)]
INK = 24  # brightness the read-out adds to a glyph's pixel (0.25 white added, halved on even rows)
# The read-out's area with a margin of the neighbourhood below: rows and columns.
AREA = (112, 336, 492, 640)
NEAR = 4  # the neighbourhood: 4 pixels each way, rows of the same parity (the scanlines)


def ink(img):
    """The pixels the read-out brightens in a picture with it, told from the picture alone: a
    glyph's strokes are a pixel or two wide, so each pixel's background is the lower fifth of
    its neighbourhood (9 columns by 5 rows of the same parity, which a glyph covers only in
    part), and only what rises above that by INK counts. The tunnel behind is smooth at that
    scale, wherever in the show and however late the picture is; a star or a spark behind the
    lines counts, but is one of a few pixels among the glyphs' hundreds."""
    y = P.luma(img)
    top, bottom, left, right = AREA
    padded = np.pad(y, NEAR, mode="edge")[top : bottom + 2 * NEAR, left : right + 2 * NEAR]
    near = np.lib.stride_tricks.sliding_window_view(padded, (2 * NEAR + 1, 2 * NEAR + 1))[:, :, ::2, :]
    background = np.percentile(near.reshape(bottom - top, right - left, -1), 20, axis=2)
    found = np.zeros(y.shape, bool)
    found[top:bottom, left:right] = y[top:bottom, left:right] - background > INK
    return found


def readout_match(page_ink, desktop_ink):
    m = P.region_mask(page_ink.shape, FIXED_LINES)
    union = (page_ink | desktop_ink)[m].sum()
    return float((page_ink & desktop_ink)[m].sum() / max(1, union))


def glyph_contrast(img, glyphs):
    """How much brighter the read-out's glyph pixels (as the Linux intro lights them on its fixed
    lines) are than the other pixels of those lines: about 40 with the read-out, about 0 without
    (the tunnel behind does not follow the glyphs' pattern, however it moves)."""
    m = P.region_mask(glyphs.shape, FIXED_LINES)
    y = P.luma(img)
    return float(y[m & glyphs].mean() - y[m & ~glyphs].mean())


READOUT_LIMIT = 0.8  # overlap of the fixed lines' glyph pixels, page and desktop


# --- the show ---------------------------------------------------------------------------------
def references(work, capture, xmrender, module, intro):
    refs = os.path.join(work, "frames")
    t0 = time.monotonic()
    subprocess.run([capture, "--size", "640x480", "--fps", str(FPS), "--frames", refs, "--seconds",
                    str(CAPTURE_SECONDS)], check=True, stdout=subprocess.DEVNULL)
    raw = os.path.join(work, "render.raw")
    subprocess.run([xmrender, "--seconds", str(SOUND_SECONDS + 1), "--raw", module, raw], check=True,
                   stdout=subprocess.DEVNULL)
    shots = [os.path.join(work, f"desktop_{name}.ppm") for name in ("before", "readout", "after_readout")]
    subprocess.run(["bash", os.path.join(HERE, "desktop_readout.sh"), intro, *shots], check=True,
                   stdout=subprocess.DEVNULL)
    print(f"references made in {time.monotonic() - t0:.1f} s", flush=True)
    # The glyphs are told from the picture with the read-out; the pictures before and after
    # it stay beside it in the work folder for a person to look at.
    return refs, raw, ink(P.load(shots[1]))


def the_show(page_dir, capture, xmrender, module, intro):
    work = tempfile.mkdtemp(prefix="qv-web.")
    try:
        watch_the_show(work, page_dir, capture, xmrender, module, intro)
    finally:
        # The capture's frames (300 MB) go; the page's pictures stay when something failed.
        shutil.rmtree(os.path.join(work, "frames"), ignore_errors=True)
        if failures:
            print(f"the page's pictures and the Linux intro's read-out are kept in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


def watch_the_show(work, page_dir, capture, xmrender, module, intro):
    refs, raw, desktop_ink = references(work, capture, xmrender, module, intro)
    with Server(page_dir) as server, cdp.Browser(1280, 800) as browser:
        page = open_page(browser, server)
        question_shows(page)
        check(not page.problems(), "the page loads with no console error or exception", listed(page.problems()))
        targets = len(browser.events(method="Target.targetCreated"))
        url = page.evaluate("location.href")

        # While the show runs, the test only takes its pictures, each of a frame held on the
        # canvas (see HOLD) and timed by the show second the page reports for it; everything
        # else (reading the capture's frames, judging, saving) comes after the browser has
        # gone, so that it neither takes the processor from the show nor delays a picture.
        shots = {}

        # The boot screen: the show's first frame, held from the click on.
        page.evaluate(HOLD)
        page.evaluate("qvHold.at(() => true)")
        page.click("#no")
        shots["boot"] = shot(page, None)
        # The noise bands next, before anything else takes the time they last.
        shots["noise"] = shot(page, f"qv.show().seconds >= {NOISE_AT}")
        release(page)
        if not show_runs(page, 640, 480, "No clicked"):
            raise SystemExit(1)
        first = page.evaluate("[qv.answeredAt, qv.firstFrameAt]")
        check(None not in first and first[1] >= first[0], "the first frame follows the answer",
              f"answered at {first[0]} ms, first frame at {first[1]} ms")
        shots["tunnel"] = shot(page, f"qv.show().seconds >= {TUNNEL_AT}")

        # A key tapped on the held frame, and the picture of a frame drawn after the program
        # has taken it: the frames-th frame after the held one, or the first for which `until`
        # holds.
        def tap_and_shoot(key, frames=2, until=None):
            page.tap(key)
            return shot(page, until or f"qv.frames >= {page.evaluate('qvHold.frame.frames') + frames}")

        # F1: the read-out comes, and goes again: the tunnel's frame held above, the next frame
        # drawn with the read-out, and the next without it.
        shots["readout"] = tap_and_shoot("F1", until=DEBUG_ON)
        shots["after_readout"] = tap_and_shoot("F1", until=f"!({DEBUG_ON})")
        # F3: the scanline filter goes, and comes back.
        shots["filter_off"] = tap_and_shoot("F3", frames=3)
        shots["filter_on"] = tap_and_shoot("F3", frames=3)
        shots["letterbox"] = shot(page, f"qv.show().seconds >= {LETTERBOX_AT}")
        # F4: the letterbox goes, and comes back; F2: outlines, then filled again.
        shots["letterbox_off"] = tap_and_shoot("F4", frames=3)
        shots["letterbox_on"] = tap_and_shoot("F4", frames=3)
        shots["wireframe"] = tap_and_shoot("F2")
        shots["filled"] = tap_and_shoot("F2")
        release(page)
        print("pictures at " + ", ".join(f"{name} {frame['seconds']:.3f} s" for name, (_, frame) in shots.items()),
              flush=True)

        # Space: the page goes full screen and comes back to 640 x 480.
        page.tap("Space")
        try:
            page.wait_for("document.getElementById('canvas').width !== 640", timeout=10)
            big = canvas_size(page)
            check(big[0] > 640 and big[1] > 480, "Space takes the show to full screen", f"canvas {big[0]} x {big[1]}")
        except cdp.CdpError as e:
            check(False, "Space takes the show to full screen", str(e))
        page.tap("Space")
        try:
            page.wait_for("document.getElementById('canvas').width === 640", timeout=10)
            size = canvas_size(page)
            check(size[:4] == [640, 480, 640, 480], "Space again brings the 640 x 480 show back", f"{size}")
        except cdp.CdpError as e:
            check(False, "Space again brings the 640 x 480 show back", str(e))

        # The browser's own meanings of the keys stayed away: every key was kept from it, no
        # page was opened, nothing navigated or scrolled.
        keys = page.evaluate("qvKeys")
        taken = [k for k, prevented in keys if k in ("F1", "F3", "F4", " ") and not prevented]
        check(keys and not taken, "F1, F3, F4 and Space are kept from the browser",
              f"{len(keys)} keys seen, not kept: {taken}")
        opened = len(browser.events(method="Target.targetCreated")) - targets
        where = page.evaluate("[location.href, scrollX, scrollY]")
        check(opened == 0 and where == [url, 0, 0], "no page opened, no navigation, no scrolling",
              f"{opened} targets opened, at {where}")

        # The sound: the blocks the page handed to the audio worklet, from the first.
        want = open(raw, "rb").read()[: SOUND_SECONDS * BYTES_PER_SECOND]
        try:
            page.wait_for(f"qv.soundBytes() >= {len(want)}", timeout=30)
            got = bytearray()
            while len(got) < len(want):
                n = min(1 << 20, len(want) - len(got))
                got += base64.b64decode(page.evaluate(f"qv.soundBase64({len(got)}, {n})"))
            differs = next((i for i in range(0, len(want), 4) if got[i:i + 4] != want[i:i + 4]), None) \
                if got != want else None
            check(differs is None, f"the first {SOUND_SECONDS} s the page mixed are xmrender's render byte for byte",
                  "equal" if differs is None else f"first difference at frame {differs // 4} ({differs / BYTES_PER_SECOND:.3f} s)")
            # ... and the comparison is not blind: the render a block late differs.
            check(bytes(got[3536:]) != want[:-3536], "the sound comparison rejects the render shifted by one block")
        except cdp.CdpError as e:
            check(False, f"the page mixed {SOUND_SECONDS} s of sound", str(e))

        # What was mixed is right; it must also have been mixed in time: the page counts the
        # frames its sound device played from the ring before the mixing had rewritten them
        # (a listener hears a stale block from two seconds before).
        late = page.evaluate("qv.lateFrames")
        check(late == 0, "the sound device never played a block before it was mixed",
              f"{late} frames played stale ({page.evaluate('qv.audio')})")
        end_with_escape(page, "after the show")
        check(not page.problems(), "no console error or exception during the show", listed(page.problems()))

    judge_the_pictures(work, refs, desktop_ink, shots)


def judge_the_pictures(work, refs, desktop_ink, shots):
    """The pictures taken during the show (name: (its PNG file, the probe's reading of its frame)),
    judged after the browser has gone."""
    picture = {name: P.decode(data) for name, (data, _) in shots.items()}
    seconds = {name: frame["seconds"] for name, (_, frame) in shots.items()}
    for name, img in picture.items():
        save(img, os.path.join(work, f"page_{name}.png"))
    scenes = {"boot": (Boot(refs, seconds["boot"]), picture["boot"], seconds["boot"])}
    t = seconds["noise"]
    if check(1.05 < t < 2.95, "the noise bands are taken between 1 and 3 s", f"{t:.3f} s"):
        scenes["noise"] = (Noise(refs, t), picture["noise"], t)
    scenes["tunnel"] = (Tunnel(refs, seconds["tunnel"]), picture["tunnel"], seconds["tunnel"])
    letterbox = Letterbox(refs, seconds["letterbox"])
    scenes["letterbox"] = (letterbox, picture["letterbox"], seconds["letterbox"])

    # F1: the read-out where the Linux intro draws it, in the frame after the key and not in
    # the frames before it and after the second F1.
    before, after, gone = picture["tunnel"], picture["readout"], picture["after_readout"]
    page_ink = ink(after)
    overlap = readout_match(page_ink, desktop_ink)
    shown = [glyph_contrast(img, desktop_ink) for img in (before, after, gone)]
    check(shown[0] < 8 and shown[1] > 20 and shown[2] < 8,
          "F1 shows the debug read-out where the Linux intro draws it, and F1 again takes it away",
          "brightness of its glyphs' pixels over the rest of their lines: " + ", ".join(f"{c:.1f}" for c in shown))
    check(overlap >= READOUT_LIMIT, "the read-out's fixed lines match the Linux intro's glyph for glyph",
          f"overlap {overlap:.3f}, at least {READOUT_LIMIT}")
    for name, bad in P.wrong_pictures(after).items():
        o = readout_match(ink(bad), desktop_ink)
        check(o < READOUT_LIMIT, f"the read-out comparison rejects {name}", f"overlap {o:.3f}")

    # F3: the scanline filter halves the even rows; off, they are as bright as the odd ones.
    def rows_ratio(img):
        y = P.luma(img)
        return float(y[0::2].mean() / max(1e-6, y[1::2].mean()))

    ratios = [rows_ratio(picture[name]) for name in ("after_readout", "filter_off", "filter_on")]
    check(ratios[0] < 0.6 and ratios[1] > 0.85 and ratios[2] < 0.6,
          "F3 takes the scanline filter away and brings it back", "even / odd rows " + ", ".join(f"{r:.2f}" for r in ratios))

    # F4: the letterbox goes, and comes back.
    seen = [P.differing(picture[name], letterbox.ref, letterbox.fixed) for name in ("letterbox_off", "letterbox_on")]
    check(seen[0] > 0.3 and seen[1] <= FIXED_LIMIT, "F4 takes the letterbox away and brings it back",
          f"bars differing from the capture's: {seen[0]:.3f}, then {seen[1]:.4f}")

    # F2: outlines in place of filled polygons (WebGL has none: the page draws lines), judged
    # as the desktop's own test judges the intro's window (the bars no longer hide the tunnel,
    # the logo's lettering is gone), and with lines drawn; F2 again fills it.
    wire = picture["wireframe"]
    with open(os.path.join(work, "wireframe.ppm"), "wb") as f:
        f.write(b"P6\n640 480\n255\n" + wire.tobytes())
    lines = float((P.luma(wire) > 60).mean())
    check(desktop_picture.judge(desktop_picture.Shot(os.path.join(work, "wireframe.ppm")), "wireframe")
          and 0.005 < lines < 0.3, "F2 draws the show in outlines", f"{lines:.3f} of the pixels on lines")
    share = P.differing(picture["filled"], letterbox.ref, letterbox.fixed)
    check(share <= FIXED_LIMIT, "F2 again fills the picture", f"bars differing from the capture's: {share:.4f}")

    # The scenes against the capture's frames of their show seconds. Each is also shown a set
    # of wrong pictures: the generic ones, and the capture's frames of the other scenes.
    others = {name: scene[0].ref for name, scene in scenes.items()}
    for name, (scene, img, t) in scenes.items():
        wrong = P.wrong_pictures(img)
        wrong.update({f"the capture's {other}": picture for other, picture in others.items() if other != name})
        compare(scene, img, t, wrong)


# --- the answers -----------------------------------------------------------------------------
ANSWERS = [
    # how, action, full screen, a gesture (to a browser) that lets the page make sound
    ("No clicked", lambda p: p.click("#no"), False, True),
    ("Escape (No)", lambda p: p.tap("Escape"), False, False),
    ("N (No)", lambda p: p.tap("N"), False, True),
    ("Yes clicked", lambda p: p.click("#yes"), True, True),
    ("Enter (Yes)", lambda p: p.tap("Enter"), True, True),
    ("Y (Yes)", lambda p: p.tap("Y"), True, True),
]


def sound_waits_for_a_gesture(page, how):
    """Escape is no gesture to a browser: the page asks for one, the show waits for the sound,
    and a click on the show starts both."""
    try:
        page.wait_for("qv.show().seconds > 4.5", timeout=30)
    except cdp.CdpError as e:
        return check(False, f"{how}: the show runs past its boot phase", str(e))
    check(visible(page, "#sound-note") and page.evaluate("qv.mixedBlocks") == 0
          and page.evaluate("qv.show().row") == -1,
          f"{how}: the page asks for a click or key for sound, and the show waits for it",
          page.evaluate("JSON.stringify({show: qv.show(), mixed: qv.mixedBlocks})"))
    page.click("#canvas")
    try:
        page.wait_for("qv.show().row >= 0", timeout=15)
    except cdp.CdpError as e:
        return check(False, f"{how}: a click starts the sound and the show goes on", str(e))
    check(not visible(page, "#sound-note"), f"{how}: a click starts the sound and the note goes")
SCREEN = (1920, 1080)


def answers(page_dir):
    with Server(page_dir) as server:
        for how, act, full, gesture in ANSWERS:
            with cdp.Browser(*SCREEN) as browser:
                page = open_page(browser, server)
                question_shows(page)
                act(page)
                width, height = SCREEN if full else (640, 480)
                if show_runs(page, width, height, how):
                    if not gesture:
                        sound_waits_for_a_gesture(page, how)
                    end_with_escape(page, how)
                check(not page.problems(), f"{how}: no console error or exception", listed(page.problems()))


# --- phones and tablets -----------------------------------------------------------------------
# Screens with touch: CSS pixels across and down, device pixels per CSS pixel, as a device
# held upright, and whether the whole logo is looked for on the full screen once the letterbox
# is on. The phone has less room than 640 x 480 either way up; the tablet has room for it and
# draws it in twice as many device pixels each way. The logo is looked for on the phone, the
# narrowest and tallest screen (its full screen is drawn at 3-5 frames a second in SwiftShader).
SCREENS = [
    ("phone", 390, 844, 3, True),
    ("tablet", 768, 1024, 2, False),
]

# The canvas as the page lays it out, its pixels, and the GL viewport the program drew its
# last frame with (the show's size: every frame ends with the viewport of its whole picture).
STAGE = """(() => { const c = document.getElementById('canvas'); const r = c.getBoundingClientRect();
    const gl = c.getContext('webgl'); const v = gl ? Array.from(gl.getParameter(gl.VIEWPORT)) : null;
    return {css: [r.left, r.top, r.width, r.height], pixels: [c.width, c.height], viewport: v,
            view: [innerWidth, innerHeight], ratio: devicePixelRatio, full: c.className === 'fullscreen',
            scroll: [scrollX, scrollY], zoom: visualViewport ? visualViewport.scale : 1}; })()"""


def stage_fits(page, how, width, height, ratio, full):
    """The canvas on a WIDTH x HEIGHT screen: inside it, drawn in device pixels at the size it
    is shown, and the show drawn at that size. A window is 640 x 480 CSS pixels where the
    screen has room, else as large as fits with its aspect kept; full screen is the screen."""
    if full:
        want = [width, height]
    else:
        scale = min(1, width / 640, height / 480)
        want = [640 * scale, 480 * scale]
    # The program takes a new size at its next frame, which may be a while on a slow machine.
    settled = f"""(() => {{ const s = {STAGE}; return s.full === {str(full).lower()} && s.viewport &&
        s.viewport[2] === s.pixels[0] && s.viewport[3] === s.pixels[1] &&
        Math.abs(s.pixels[0] - s.css[2] * s.ratio) <= 1 && Math.abs(s.pixels[1] - s.css[3] * s.ratio) <= 1; }})()"""
    frames = page.evaluate("qv.frames")
    try:
        page.wait_for(f"qv.frames >= {frames + 2} && {settled}", timeout=60, interval=0.2)
    except cdp.CdpError:
        pass  # judged below, with what was seen
    s = page.evaluate(STAGE)
    x, y, w, h = s["css"]
    seen = (f"canvas at ({x:.1f}, {y:.1f}) size {w:.1f} x {h:.1f} CSS pixels, {s['pixels'][0]} x {s['pixels'][1]} "
            f"pixels, viewport {s['viewport']}, screen {s['view'][0]} x {s['view'][1]} at ratio {s['ratio']}")
    check(s["view"] == [width, height] and s["ratio"] == ratio, f"{how}: the page is laid out for the screen", seen)
    check(x >= -0.5 and y >= -0.5 and x + w <= width + 0.5 and y + h <= height + 0.5,
          f"{how}: the canvas is inside the screen", seen)
    check(s["full"] == full and abs(w - want[0]) <= 1 and abs(h - want[1]) <= 1,
          f"{how}: the canvas is shown at {want[0]:.0f} x {want[1]:.0f} CSS pixels", seen)
    check(all(abs(p - c * ratio) <= 1 for p, c in zip(s["pixels"], (w, h))),
          f"{how}: the canvas has a pixel for each device pixel", seen)
    check(s["viewport"] == [0, 0, *s["pixels"]], f"{how}: the show is drawn at the canvas's size", seen)
    return s


# The events the program takes from the page, as it takes them (its calls of the page's
# nextEvent): kind * 65536 + key.
WATCH_EVENTS = """(() => { if (!window.qvTaken) { window.qvTaken = []; const take = qvPage.nextEvent;
    qvPage.nextEvent = () => { const e = take(); if (e) qvTaken.push(e); return e; }; }
    qvTaken.length = 0; return true; })()"""
KEY_DOWN = 1


def taken_keys(page):
    """The keys the program has taken down since WATCH_EVENTS, once it has drawn again."""
    frames = page.evaluate("qv.frames")
    time.sleep(0.6)  # a tap is a tap once no second one follows it
    page.wait_for(f"qv.frames >= {frames + 2}", timeout=30)
    return [e & 0xffff for e in page.evaluate("qvTaken") if e >> 16 == KEY_DOWN]


def taps_act_as_keys(page, how):
    """A tap is the read-out's key (F1) for the program, once per tap (judged by what reaches
    the program; what F1 then does to the picture is the show test's)."""
    page.evaluate(WATCH_EVENTS)
    x, y = page.centre("#canvas")
    page.touch(x, y)
    first = taken_keys(page)
    page.touch(x, y)
    second = taken_keys(page)
    check(first == [112] and second == [112, 112], f"{how}: a tap is F1 (the read-out) for the show, each time",
          f"keys taken after one tap {first}, after two {second}")


def double_tap(page, how):
    """Two quick taps: Space for the show (full screen or window, which the stage checks
    judge), and no F1."""
    page.evaluate(WATCH_EVENTS)
    page.double_tap(*page.centre("#canvas"))
    keys = taken_keys(page)
    check(keys == [32], f"{how}: a double tap is Space for the show, and no F1", f"keys taken {keys}")


def nothing_moved(page, how):
    """A finger's swipe across the show scrolls and zooms nothing, and selects nothing."""
    x, y = page.centre("#canvas")
    page.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    for step in range(1, 6):
        page.send("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [{"x": x - 30 * step, "y": y - 40 * step}]})
    page.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
    time.sleep(0.3)
    s = page.evaluate(STAGE)
    selected = page.evaluate("String(getSelection())")
    check(s["scroll"] == [0, 0] and s["zoom"] == 1 and selected == "", f"{how}: a swipe on the show scrolls, zooms "
          "and selects nothing", f"scrolled to {s['scroll']}, zoom {s['zoom']}, selection {selected!r}")


# The show's layer switches (the probe's bits, in drawing order: tunnel, shade strip, letterbox,
# ...) and the logo's rectangle in the canvas's pixels.
LETTERBOX_ON = "(Module._qvShowLayers() & 4) !== 0"
LOGO_RECT = "[0, 1, 2, 3].map(Module._qvLogoRect)"


def logo_flames(img):
    """The flame-coloured logo lettering's pixels (bright and much redder than blue: neither the
    blue tunnel, the blue lines nor white), as the desktop tests' judge finds them."""
    r, b = img[:, :, 0].astype(int), img[:, :, 2].astype(int)
    return (r > 150) & (r > b + 60)


def logo_box(img, gap):
    """The logo on a screenshot: the band of rows thick with flame-coloured lettering (the
    longest run of such rows with gaps of at most GAP rows), and the box of everything not
    black in those rows (the lettering with its outlines and the small grey mark beside it; the
    top bar around the logo is black). (left, top, right, bottom), inclusive; None when no
    lettering shows."""
    flames = logo_flames(img)
    rows = flames.sum(axis=1)
    thick = np.flatnonzero(rows >= max(4, 0.01 * img.shape[1]))
    if not len(thick):
        return None
    runs, start = [], thick[0]
    for a, b in zip(thick, thick[1:]):
        if b - a > gap:
            runs.append((start, a))
            start = b
    runs.append((start, thick[-1]))
    top, bottom = max(runs, key=lambda r: rows[r[0]:r[1] + 1].sum())
    cols = np.flatnonzero((img[top:bottom + 1].max(axis=2) > 48).any(axis=0))
    return int(cols[0]), int(top), int(cols[-1]), int(bottom)


def logo_on_screen(page, how, width, height):
    """The full screen once the show's letterbox is on (the cue sheet puts it on when the music
    reaches order 2, well after the other checks): the whole logo on the screen as a person sees it. On a
    screenshot of the whole screen, the logo (logo_box) lies inside the canvas, clear of every
    edge, centred across, and inside the rectangle where the show says it drew the logo,
    covering most of its width; that rectangle lies inside the canvas."""
    try:
        # A generous bound: the phone's full screen draws at a few frames a second here.
        page.wait_for(LETTERBOX_ON, timeout=240, interval=0.2)
    except cdp.CdpError as e:
        return check(False, f"{how}: the letterbox comes on", f"{e}; show {page.evaluate('JSON.stringify(qv.show())')}")
    frames = page.evaluate("qv.frames")
    page.wait_for(f"qv.frames >= {frames + 2}", timeout=60, interval=0.1)
    reply = page.send("Page.captureScreenshot", {"format": "png", "captureBeyondViewport": False,
                                                 "clip": {"x": 0, "y": 0, "width": width, "height": height, "scale": 1}})
    img = P.decode(base64.b64decode(reply["data"]))
    # Kept for a person to look at.
    save(img, os.path.join(tempfile.gettempdir(), "qv_touch_logo.png"))
    s = page.evaluate(STAGE)
    rect = page.evaluate(LOGO_RECT)
    f = img.shape[1] / width  # image pixels per CSS pixel
    cx, cy, cw, ch = (v * f for v in s["css"])
    kx, ky = cw / s["pixels"][0], ch / s["pixels"][1]  # image pixels per canvas pixel
    lx, ly, lw, lh = cx + rect[0] * kx, cy + rect[1] * ky, rect[2] * kx, rect[3] * ky
    seen = (f"screenshot {img.shape[1]} x {img.shape[0]}, canvas at ({cx:.0f}, {cy:.0f}) {cw:.0f} x {ch:.0f}, "
            f"the show's logo at ({lx:.0f}, {ly:.0f}) {lw:.0f} x {lh:.0f}, show {page.evaluate('JSON.stringify(qv.show())')}")
    box = logo_box(img, max(2, lh / 10))
    if box is None:
        return check(False, f"{how}: the logo's lettering shows once the letterbox is on", seen)
    left, top, right, bottom = box
    H, W = img.shape[:2]
    seen += f"; the logo seen from ({left}, {top}) to ({right}, {bottom})"
    ok = check(left >= max(2, cx + 2) and top >= max(2, cy + 2) and right <= min(W, cx + cw) - 3
               and bottom <= min(H, cy + ch) - 3, f"{how}: the whole logo is on the screen, clear of every edge", seen)
    margins = (left - max(0, cx), min(W, cx + cw) - 1 - right)
    ok &= check(abs(margins[0] - margins[1]) <= max(4, 0.02 * W), f"{how}: the logo is centred across the screen",
                f"{seen}; margins {margins[0]:.0f} and {margins[1]:.0f}")
    ok &= check(lx - 2 <= left and right <= lx + lw + 1 and ly - 2 <= top and bottom <= ly + lh + 1
                and right - left >= 0.8 * lw and lx >= cx - 0.5 and ly >= cy - 0.5 and lx + lw <= cx + cw + 0.5
                and ly + lh <= cy + ch + 0.5,
                f"{how}: the logo is seen where the show drew it, inside the canvas, and spans most of it", seen)
    return ok


def ended_by(page, how, act):
    act()
    try:
        page.wait_for("qv.state === 'ended'", timeout=15)
    except cdp.CdpError as e:
        return check(False, f"{how} ends the show", str(e))
    check(page.evaluate("qv.exitCode") == 27 and visible(page, "#ended"),
          f"{how} ends the show as Escape does (code 27, the page says so)", f"exitCode {page.evaluate('qv.exitCode')}")


def on_touch_screens(page_dir):
    with Server(page_dir) as server:
        for name, width, height, ratio, logo in SCREENS:
            with cdp.Browser(width, height) as browser:
                page = open_page(browser, server, (width, height, ratio))
                question_shows(page)
                page.touch(*page.centre("#no"))
                try:
                    page.wait_for("qv.state === 'running' && qv.frames >= 2", timeout=60)
                except cdp.CdpError as e:
                    check(False, f"{name}: a tap on No starts the show", str(e))
                    continue
                stage_fits(page, f"{name} upright, No", width, height, ratio, False)
                taps_act_as_keys(page, name)
                page.emulate(height, width, ratio)
                stage_fits(page, f"{name} turned, No", height, width, ratio, False)
                nothing_moved(page, name)
                double_tap(page, f"{name} turned")
                stage_fits(page, f"{name} turned, after a double tap", height, width, ratio, True)
                page.emulate(width, height, ratio)
                stage_fits(page, f"{name} upright again, full screen", width, height, ratio, True)
                if logo:
                    logo_on_screen(page, f"{name} upright, full screen", width, height)
                double_tap(page, f"{name} upright, full screen")
                stage_fits(page, f"{name} upright, a double tap again", width, height, ratio, False)
                if name == "phone":
                    ended_by(page, f"{name}: a long press", lambda: page.touch(*page.centre("#canvas"), hold=1.2))
                else:
                    ok = visible(page, "#close")
                    check(ok, f"{name}: the close control shows on a touch screen")
                    if ok:
                        ended_by(page, f"{name}: a tap on the close control", lambda: page.touch(*page.centre("#close")))
                check(not page.problems(), f"{name}: no console error or exception", listed(page.problems()))


# --- the sound through a sound server ---------------------------------------------------------
def play(page_dir, seconds):
    """The show with its sound on (through the sound server PULSE_SERVER names) for SECONDS of
    music, then Escape."""
    with Server(page_dir) as server, cdp.Browser(1280, 800, audible=True) as browser:
        page = open_page(browser, server)
        page.click("#no")
        if not show_runs(page, 640, 480, "No clicked"):
            raise SystemExit(1)
        wait_seconds(page, 3 + float(seconds))
        late = page.evaluate("qv.lateFrames")
        check(late == 0, "the sound device never played a block before it was mixed", f"{late} frames played stale")
        end_with_escape(page, "with sound")
        check(not page.problems(), "no console error or exception", listed(page.problems()))


def main():
    t0 = time.monotonic()
    if len(sys.argv) > 2 and not os.path.isfile(os.path.join(sys.argv[2], "index.html")):
        fatal(f"no page in {sys.argv[2]}: build it with cmake --preset web && cmake --build --preset web")
    if len(sys.argv) == 7 and sys.argv[1] == "show":
        the_show(*sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "answers":
        answers(sys.argv[2])
    elif len(sys.argv) == 3 and sys.argv[1] == "touch":
        on_touch_screens(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "play":
        play(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
    print(f"{len(failures)} failed, in {time.monotonic() - t0:.1f} s")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
