#!/usr/bin/env python3
"""The boot screen of a 640 x 480 screenshot, and two boot screens compared.

    boot_pixels.py SHOT.ppm             exit 0 when SHOT shows the boot screen
    boot_pixels.py SHOT.ppm REFERENCE.ppm   exit 0 when both show it with the same drawing

The boot screen's white pixels are its drawing: the window frame and gadgets, the title
label's strip and the boot text's glyphs, which are added onto whatever lies below and so
come out white over any background. The noise bands behind them are random, and the
scanline filter halves the even rows, so the odd rows' white pixels are what is compared:
the same set in both pictures, to within a few pixels.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from picture import Shot  # noqa: E402

# A picture counts as the boot screen when this share of the odd rows of the title bar (rows
# 0..19 at scale unit 2, x 0..586; about 0.6 of it is white, the rest label and drag stripes)
# and nearly all of the left border (x 0..1) are white.
TITLE_WHITE = 0.5
BORDER_WHITE = 0.95
# Differences allowed between the two sets of white pixels, as a share of their union.
MAX_DIFFERENCE = 0.002


def white_pixels(shot):
    return {(x, y) for y in range(1, shot.height, 2) for x in range(shot.width) if min(shot.at(x, y)) >= 250}


def shows_boot(shot, white):
    title = [(x, y) for y in range(1, 20, 2) for x in range(0, 587)]
    border = [(x, y) for y in range(21, 470, 2) for x in (0, 1)]
    share = sum(p in white for p in title) / len(title)
    border_share = sum(p in white for p in border) / len(border)
    return share >= TITLE_WHITE and border_share >= BORDER_WHITE, share


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: boot_pixels.py SHOT.ppm [REFERENCE.ppm]")
    shot = Shot(sys.argv[1])
    white = white_pixels(shot)
    boot, share = shows_boot(shot, white)
    print(f"title bar white {share:.3f}, white pixels on odd rows {len(white)}")
    if not boot:
        sys.exit(1)
    if len(sys.argv) == 2:
        return
    reference = white_pixels(Shot(sys.argv[2]))
    differing = white ^ reference
    union = white | reference
    print(f"reference white pixels {len(reference)}, differing {len(differing)} of {len(union)}")
    if differing:
        print("first differing pixels: " + ", ".join(f"{x},{y}" for x, y in sorted(differing, key=lambda p: (p[1], p[0]))[:8]))
    if len(differing) > MAX_DIFFERENCE * len(union):
        print("FAIL: the boot screens differ")
        sys.exit(1)


if __name__ == "__main__":
    main()
