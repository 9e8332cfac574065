"""Reading, comparing and showing RGB pictures (binary PPM) without outside modules, and
running the programs that make them."""
import glob
import os
import struct
import subprocess
import sys
import time
import zlib


def gl_layer_sources(source):
    """The web GL layer's files (platform/web/gl11*.cpp) below the source folder `source`."""
    return sorted(glob.glob(os.path.join(source, "platform", "web", "gl11*.cpp")))


def run(command, **kwargs):
    """Runs `command`; on failure prints its output and leaves with status 2 (could not run)."""
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.stderr.write(f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
        sys.exit(2)
    return result


def read_ppm(data):
    """(width, height, bytes of rows top first) from a binary PPM."""
    parts = data.split(b"\n", 3)
    if parts[0] != b"P6" or parts[2] != b"255":
        raise ValueError("not an 8-bit binary PPM")
    width, height = (int(v) for v in parts[1].split())
    pixels = parts[3]
    if len(pixels) != width * height * 3:
        raise ValueError("PPM size does not match its header")
    return width, height, pixels


def compare(a, b):
    """Per-pixel comparison of two pictures of one size: the largest channel difference of
    each pixel, as a list, row by row."""
    wa, ha, pa = a
    wb, hb, pb = b
    if (wa, ha) != (wb, hb):
        raise ValueError(f"sizes differ: {wa}x{ha} and {wb}x{hb}")
    return [max(abs(pa[i] - pb[i]), abs(pa[i + 1] - pb[i + 1]), abs(pa[i + 2] - pb[i + 2]))
            for i in range(0, len(pa), 3)]


def summary(differences, width):
    """Counts of pixels over 0, 2, 8 and 32 and the worst pixel, as text."""
    worst = max(range(len(differences)), key=differences.__getitem__)
    over = {t: sum(1 for d in differences if d > t) for t in (0, 2, 8, 32)}
    return (f"{len(differences)} pixels: differ {over[0]}, by more than 2: {over[2]}, 8: {over[8]}, "
            f"32: {over[32]}; worst {differences[worst]} at ({worst % width}, {worst // width})")


def write_png(path, width, height, pixels):
    rows = b"".join(b"\0" + pixels[y * width * 3:(y + 1) * width * 3] for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def difference_picture(differences, width, height, gain=8):
    """Grey picture of the differences, amplified."""
    return bytes(min(255, d * gain) for d in differences for _ in range(3))


def unmatched(a, b, tolerance=8, reach=1):
    """Pixels of either picture with no pixel within `reach` (a square neighbourhood) of the
    same place in the other that is within `tolerance` on every channel: a line or an edge one
    pixel off passes, a line, a colour or a texture that is missing or wrong does not. Returns
    a list of (x, y) of the pixels of `a` and then of `b` that found no match."""
    width, height, _ = a
    found = []
    for first, second in ((a, b), (b, a)):
        p, q = first[2], second[2]
        for y in range(height):
            for x in range(width):
                i = 3 * (y * width + x)
                if max(abs(p[i] - q[i]), abs(p[i + 1] - q[i + 1]), abs(p[i + 2] - q[i + 2])) <= tolerance:
                    continue
                matched = False
                for ny in range(max(0, y - reach), min(height, y + reach + 1)):
                    for nx in range(max(0, x - reach), min(width, x + reach + 1)):
                        j = 3 * (ny * width + nx)
                        if max(abs(p[i] - q[j]), abs(p[i + 1] - q[j + 1]), abs(p[i + 2] - q[j + 2])) <= tolerance:
                            matched = True
                            break
                    if matched:
                        break
                if not matched:
                    found.append((x, y))
    return found


def finished_page(url, element_id, timeout):
    """The HTML of the page at `url` once the text of the element `element_id` is no longer
    "pending", in chromium with SwiftShader's WebGL; leaves with status 1 when it still is
    after `timeout` seconds. The wait is in real time: chromium's virtual time runs on while
    the page's WebAssembly compiles on another thread, so a page read at the end of a
    virtual-time budget can still be waiting for its main to start on a busy machine."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "web"))
    from cdp import Browser, CdpError
    state = f"document.getElementById({element_id!r}).textContent"
    deadline = time.monotonic() + timeout
    with Browser(1280, 800) as browser:
        page = browser.new_page()
        page.navigate(url, timeout=timeout)
        text = "pending"
        while text == "pending" and time.monotonic() < deadline:
            # The page's main can hold its thread for a long time: an answer waits for it.
            try:
                text = page.evaluate(state, timeout=max(1.0, deadline - time.monotonic()))
            except CdpError as error:
                if browser.proc.poll() is not None:
                    print(f"page: the browser ended ({error})")
                    sys.exit(1)
            if text == "pending":
                time.sleep(0.1)
        if text == "pending":
            print(f"page: still pending after {timeout} s; the browser's log ends:\n{browser.log_tail()}")
            sys.exit(1)
        return page.evaluate("document.documentElement.outerHTML", timeout=60)
