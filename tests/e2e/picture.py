#!/usr/bin/env python3
"""Reads a screenshot of the intro's 640 x 480 window and tells whether it shows a given state.

    picture.py SHOT.ppm STATE

SHOT is a binary PPM (8 or 16 bits a channel, as ImageMagick's import writes it). STATE is
one of the names in STATES below. Exit status 0 when the picture shows the state, 1 when it
does not; the measures it judged by go to standard output either way, so that a failing
test can say what it saw.

The places are those of a 640 x 480 window (scale unit 2): top bar rows 0..111 with the
logo at x 64..575, blue lines at rows 112..115 and 436..439, bottom bar rows 440..479 with
the emblem at its left end and the member tags at its right end, and the debug read-out's
thirteen lines of glyphs 8 pixels wide and 16 high from (500, 120) to (636, 328).

Every measure is a share or an average over many pixels, so one star or one spark of the
tunnel behind does not change a verdict; each state is told from its opposite by a wide gap.
"""
import sys

# Letterbox blue (0.125, 0.375, 0.84375) on an odd row, which the scanline filter leaves as
# it is, and on an even row, which it darkens to half.
BLUE_ODD = (32, 96, 215)
BLUE_EVEN = (16, 48, 107)
# The boot screen's grey-blue background, odd and even rows.
BOOT = ((64, 80, 96), (32, 40, 48))


def load(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i : i + 1].isspace():
            i += 1
        if data[i : i + 1] == b"#":
            while data[i : i + 1] != b"\n":
                i += 1
            continue
        j = i
        while not data[j : j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    if fields[0] != b"P6":
        sys.exit(f"{path}: not a binary PPM")
    width, height, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    pixels = data[i + 1 :]
    if maxval > 255:
        pixels = pixels[0::2]  # big-endian 16-bit samples: keep the high byte
    if len(pixels) < 3 * width * height:
        sys.exit(f"{path}: truncated")
    return width, height, pixels


class Shot:
    def __init__(self, path):
        self.width, self.height, self.pixels = load(path)
        if (self.width, self.height) != (640, 480):
            sys.exit(f"{path}: {self.width} x {self.height}, expected the 640 x 480 window")

    def at(self, x, y):
        o = 3 * (y * self.width + x)
        return self.pixels[o], self.pixels[o + 1], self.pixels[o + 2]

    def share(self, xs, ys, test):
        n = hits = 0
        for y in ys:
            for x in xs:
                n += 1
                hits += bool(test(self.at(x, y)))
        return hits / n


def near(c, ref, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(c, ref))


def is_black(c):
    return max(c) <= 4


def halved_share(s):
    """Of the even-row pixels whose odd neighbours are not too dark to tell, the share that is
    half of those neighbours in every channel: about 1 with the scanline filter on, about 0
    with it off (the picture under it is smooth from row to row)."""
    n = hits = 0
    for y in range(2, s.height - 1, 2):
        for x in range(0, s.width, 2):
            # The odd row above, the one below or their average stands in for the even row
            # unfiltered, so that an edge or a vertical gradient (the shade strips) does not
            # look like a row left as it was.
            above, below = s.at(x, y - 1), s.at(x, y + 1)
            if max(above + below) < 16:
                continue
            even = s.at(x, y)
            n += 1
            hits += any(
                all(abs(2 * e - o) <= 4 for e, o in zip(even, odd))
                for odd in (above, below, [(a + b) / 2 for a, b in zip(above, below)])
            )
    return hits / n if n else -1.0


def top_sides_black(s):
    # The top bar beside the logo.
    return s.share(list(range(0, 64)) + list(range(576, 640)), range(0, 112), is_black)


def bottom_black(s):
    # The bottom bar between the emblem (x < 40, or up to 8 pixels higher while it hops) and
    # the tags (x >= 568).
    return s.share(range(40, 560), range(440, 480), is_black)


def blue_lines(s):
    def blue(y):
        return lambda c: near(c, BLUE_EVEN if y % 2 == 0 else BLUE_ODD, 4)

    rows = list(range(112, 116)) + list(range(436, 440))
    return sum(s.share(range(0, 640), (y,), blue(y)) for y in rows) / len(rows)


def logo_flames(s):
    # Pixels of the flame-coloured logo lettering: bright and much redder than blue.
    return s.share(range(64, 576), range(0, 112), lambda c: c[0] > 150 and c[0] > c[2] + 60)


def readout_edges(s):
    """Average brightness step from one pixel to its right neighbour in the debug read-out's
    area: the hatched frame glyphs and the letters give many sharp steps; the tunnel's clouds
    and glows behind give almost none. Horizontal steps only, so the scanlines do not count."""
    total = 0
    for y in range(120, 328):
        for x in range(500, 636):
            total += abs(sum(s.at(x, y)) - sum(s.at(x + 1, y)))
    return total / (208 * 136)


def washed_out(s):
    # The share of near-white pixels in the read-out's area: a flash that lifts the whole
    # picture to white would hide the read-out.
    return s.share(range(500, 636, 2), range(120, 328, 2), lambda c: min(c) >= 200)


def lit_share(s, step=2):
    # Odd-row pixels (the scanline filter leaves them as drawn) that are not black.
    return s.share(range(0, 640, step), range(1, 480, step), lambda c: max(c) > 8)


def darkest(s):
    """The brightness (largest channel) that the darkest 0.5 % of the odd-row pixels reach. A
    flash adds the same white to every pixel, so while it lasts even the darkest are lifted (to
    white at its start); the tunnel's own darkest, with no flash, stay below 50."""
    counts = [0] * 256
    for y in range(1, s.height, 2):
        for x in range(0, s.width, 2):
            counts[max(s.at(x, y))] += 1
    left = sum(counts) // 200
    for level, n in enumerate(counts):
        left -= n
        if left < 0:
            return level
    return 255


def show_running(s):
    """The boot screen is gone and the show is drawn: no grey-blue boot background left, and
    most odd-row pixels lit (a window before its first frame is black). How bright the tunnel
    is depends on how far the show has got, so brightness is not judged beyond that."""
    boot = s.share(range(0, 640, 2), range(0, 480, 2), lambda c: near(c, BOOT[0], 2) or near(c, BOOT[1], 2))
    return boot, lit_share(s)


def judge(s, state):
    if state in ("filter-on", "filter-off"):
        h = halved_share(s)
        print(f"halved share {h:.3f}")
        return h >= 0.9 if state == "filter-on" else 0 <= h <= 0.2
    if state in ("debug-on", "debug-off"):
        e, w = readout_edges(s), washed_out(s)
        print(f"read-out area edges {e:.1f}, washed out {w:.3f}")
        return e >= 15 if state == "debug-on" else e <= 8 and w < 0.05
    if state in ("letterbox-on", "letterbox-off", "wireframe"):
        top, bottom, blue, logo = top_sides_black(s), bottom_black(s), blue_lines(s), logo_flames(s)
        print(f"top bar black {top:.3f}, bottom bar black {bottom:.3f}, blue lines {blue:.3f}, logo flames {logo:.4f}")
        if state == "letterbox-on":
            return top >= 0.98 and bottom >= 0.98 and blue >= 0.95 and logo >= 0.02
        if state == "letterbox-off":
            return top <= 0.1 and blue <= 0.1
        # Wireframe over a letterbox: outlines only, so the bars no longer hide the tunnel's
        # background and the logo's lettering is gone.
        return top <= 0.5 and logo <= 0.001
    if state == "unlifted":
        # No flash over the picture, or only the last of one (a lift too small to matter).
        level = darkest(s)
        print(f"darkest odd-row pixels {level}")
        return level <= 64
    if state == "drawn":
        # Any frame at all, the boot screen's included: a window before its first frame is black.
        # A coarse grid: this is asked for as soon as the window is there, and soon answered.
        lit = lit_share(s, 8)
        print(f"lit {lit:.3f}")
        return lit >= 0.5
    if state == "show":
        boot, lit = show_running(s)
        print(f"boot background {boot:.3f}, lit {lit:.3f}")
        return boot < 0.01 and lit >= 0.5
    sys.exit(f"unknown state {state}")


STATES = ("drawn", "show", "unlifted", "filter-on", "filter-off", "debug-on", "debug-off", "letterbox-on", "letterbox-off", "wireframe")

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in STATES:
        sys.exit("usage: picture.py SHOT.ppm " + "|".join(STATES))
    sys.exit(0 if judge(Shot(sys.argv[1]), sys.argv[2]) else 1)
