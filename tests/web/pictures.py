"""Pictures of the show as the page draws them held against the Linux program's own: the
capture tool's frames (frame k is the show at second k / 60, pixel-equal to the intro's
window) and, for the debug read-out, the intro's window under Xvfb.

Two kinds of comparison, by what the scene is:
- Where the picture is fixed by the time alone (the boot screen, the letterbox bars with the
  logo, the emblem at rest, what the boot layer draws over the noise), pixel by pixel: the
  share of pixels whose colour differs by more than DIFF_LEVEL in some channel. Two
  rasterisers (SwiftShader's WebGL in the browser, Mesa's llvmpipe for the references) do not
  sample textures and cover edges identically, so a small share of pixels may differ (here
  none do: see DIFF_LEVEL); a wrong picture (black, shifted by a few pixels, upside down, a texture missing) differs in far more.
- Where the picture is random or moves (the noise bands: a random generator whose sequence
  depends on how many frames came before; the tunnel's stars and clouds, which move every frame
  and whose positions are random), the page's frame and the capture's can share no pixel and
  still both be right. These are judged by measures of the whole region: mean brightness, the
  brightness histogram (16 bins), the share of lit pixels, and for the noise the share of
  pixels in the bands' colour range and how flat the bands are; each must lie in the range the
  capture's own frames of the same scene span, widened by a stated margin.

Every verdict comes with its figures, so a failing test says what it saw.
"""
import struct
import subprocess

import numpy as np

WIDTH, HEIGHT = 640, 480
# A channel differing by more than this counts as a different pixel. Measured here: the page's
# boot screen equals the capture's frame exactly, its letterbox bars and emblem differ by at
# most 1 in a channel (blending rounded otherwise); 8 leaves room for rounding, far below the
# steps of the show's own colours.
DIFF_LEVEL = 8


def decode(data):
    """An image file's bytes (PNG, PPM) as an H x W x 3 array of uint8."""
    out = subprocess.run(["/usr/bin/convert", "-", "-depth", "8", "-format", "%w %h\\n", "-write", "info:-",
                          "rgb:-"], input=data, capture_output=True, check=True).stdout
    header, pixels = out.split(b"\n", 1)
    width, height = (int(v) for v in header.split())
    return np.frombuffer(pixels, np.uint8)[: width * height * 3].reshape(height, width, 3)


def load(path):
    with open(path, "rb") as f:
        return decode(f.read())


def frame_path(folder, k):
    return f"{folder}/frame_{k:06d}.png"


def luma(img):
    return img[..., 0] * 0.299 + img[..., 1] * 0.587 + img[..., 2] * 0.114


# --- pixel by pixel ---------------------------------------------------------------------------
def differing(a, b, mask=None):
    """Share of pixels (within the mask) whose colours differ by more than DIFF_LEVEL in a channel."""
    d = np.abs(a.astype(np.int16) - b.astype(np.int16)).max(axis=2) > DIFF_LEVEL
    if mask is not None:
        return float(d[mask].mean()) if mask.any() else 0.0
    return float(d.mean())


def region_mask(shape, boxes):
    """A mask of the boxes (x0, y0, x1, y1), ends excluded."""
    m = np.zeros(shape[:2], bool)
    for x0, y0, x1, y1 in boxes:
        m[y0:y1, x0:x1] = True
    return m


def fixed_pixels(frames):
    """The pixels that are equal in all the given frames of a scene (what is drawn over the noise)."""
    first = frames[0]
    same = np.ones(first.shape[:2], bool)
    for f in frames[1:]:
        same &= (f == first).all(axis=2)
    return same


# --- measures of a region ---------------------------------------------------------------------
def measures(img, mask=None):
    y = luma(img)
    if mask is not None:
        y = y[mask]
    y = y.ravel()
    hist = np.histogram(y, bins=16, range=(0, 256))[0] / max(1, y.size)
    return {"mean": float(y.mean()), "lit": float((y > 48).mean()), "hist": hist}


def hist_distance(a, b):
    """L1 distance of two normalised histograms: 0 equal, 2 disjoint."""
    return float(np.abs(a - b).sum())


def noise_measures(img, fixed):
    """The noise bands' signature on odd rows (which the scanline filter leaves as drawn), outside
    the pixels the boot layer draws over them: how colourful they are (the mean spread between a
    pixel's largest and smallest channel: the bands take each channel at random, the boot
    screen's grey-blue and the dark tunnel have little) and how flat (the share of pixels equal
    to their left neighbour: a band is one colour across the screen, or two)."""
    odd = img[1::2].astype(np.int16)
    keep = ~fixed[1::2]
    chroma = (odd.max(axis=2) - odd.min(axis=2))[keep].mean()
    flat = (odd[:, 1:] == odd[:, :-1]).all(axis=2)[keep[:, 1:] & keep[:, :-1]].mean()
    return {"chroma": float(chroma), "flat": float(flat)}


def within(value, low, high, margin):
    return low - margin <= value <= high + margin


# --- wrong pictures: each comparison must fail on every one of these --------------------------
def wrong_pictures(img):
    """Pictures a broken page could show in place of this one."""
    h, w = img.shape[:2]
    shifted = np.zeros_like(img)
    shifted[:, 6:] = img[:, :-6]
    down = np.zeros_like(img)
    down[8:] = img[:-8]
    # Every texture gone: each 8 x 8 block of the picture flat, the mean of the block (what a
    # quad drawn with a missing texture's single colour leaves of glyphs, logo and sprites).
    blocks = img[: h - h % 8, : w - w % 8].reshape(h // 8, 8, w // 8, 8, 3).mean(axis=(1, 3))
    flat = np.repeat(np.repeat(blocks, 8, axis=0), 8, axis=1).astype(np.uint8)
    return {
        "black": np.zeros_like(img),
        "shifted 6 pixels right": shifted,
        "shifted 8 pixels down": down,
        "upside down": img[::-1].copy(),
        "textures missing": flat,
    }


def png_size(data):
    """Width and height from a PNG's header."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    return struct.unpack(">II", data[16:24])
