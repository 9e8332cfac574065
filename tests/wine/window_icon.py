#!/usr/bin/env python3
"""Compares the icon Wine puts on a program's X window with the picture it should be:

    window_icon.py WINDOW REFERENCE.png

WINDOW's _NET_WM_ICON (width, height, then 0xAARRGGBB pixels, for each size) must hold a
picture of the reference's size with its pixels. Wine falls back to its own icon (a wine glass)
when the program's icon resource does not load, so this shows the resource as Windows reads
it. Exit status 0 on a match; the verdict goes to standard output.
"""
import re
import subprocess
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: window_icon.py WINDOW REFERENCE.png")
    window, reference = sys.argv[1:]
    listing = subprocess.run(["xprop", "-len", "1000000", "-id", window, "-f", "_NET_WM_ICON", "32c",
                              "=$0+\n", "_NET_WM_ICON"], capture_output=True, text=True).stdout
    numbers = [int(n) for n in re.findall(r"\d+", listing.split("=", 1)[1])] if "=" in listing else []
    pictures = {}
    while len(numbers) >= 2 and len(numbers) >= 2 + numbers[0] * numbers[1]:
        width, height = numbers[0], numbers[1]
        pictures[(width, height)] = numbers[2:2 + width * height]
        numbers = numbers[2 + width * height:]
    # The reference's pixels as R G B bytes, top row first.
    size = subprocess.run(["/usr/bin/convert", reference, "-format", "%w %h", "info:"],
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    rgb = subprocess.run(["/usr/bin/convert", reference, "-depth", "8", "rgb:-"], capture_output=True).stdout
    if (width, height) not in pictures:
        print(f"window {window}: no {width} x {height} icon (it has {sorted(pictures) or 'none'})")
        return 1
    shown = pictures[(width, height)]
    differing = sum(1 for i, p in enumerate(shown)
                    if (p >> 24 & 255) != 255 or bytes([p >> 16 & 255, p >> 8 & 255, p & 255]) != rgb[3 * i:3 * i + 3])
    print(f"window icon {width} x {height}: {differing} of {width * height} pixels differ from {reference}")
    return 0 if differing == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
