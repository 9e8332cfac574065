#!/usr/bin/env python3
"""Draws a 16-bit stereo WAV as a waveform picture (binary PPM) for the tune's documentation.

Left channel in the upper half, right in the lower; per pixel column the peak range in a dim
colour and the RMS in a bright one; a line at -3 dBFS, red where a sample reaches full scale;
vertical lines every 7.68 s (one order of the tune). Prints "x label" for every order line so
the caller can write the song positions on the picture.

usage: waveform.py input.wav output.ppm [width] [height]
Standard library only: the machine has no numpy.
"""
import array
import math
import sys
import wave

ORDER_SECONDS = 7.68
# The song positions in order of play: one pass, then from the restart position 2 onward.
def position(i):
    return i if i < 16 else 2 + (i - 16) % 14

def main():
    src, dst = sys.argv[1], sys.argv[2]
    width = int(sys.argv[3]) if len(sys.argv) > 3 else 1800
    height = int(sys.argv[4]) if len(sys.argv) > 4 else 400
    w = wave.open(src)
    if w.getnchannels() != 2 or w.getsampwidth() != 2:
        sys.exit("waveform.py: needs 16-bit stereo")
    rate, frames = w.getframerate(), w.getnframes()
    data = array.array("h")
    data.frombytes(w.readframes(frames))
    if sys.byteorder != "little":
        data.byteswap()
    half = height // 2
    pixels = bytearray(b"\x10\x10\x18" * (width * height))

    def put(x, y, colour):
        if 0 <= x < width and 0 <= y < height:
            pixels[(y * width + x) * 3:(y * width + x) * 3 + 3] = colour

    for ch in range(2):
        samples = data[ch::2]
        top = ch * half
        mid = top + half // 2
        scale = (half // 2 - 4) / 32768.0
        for x in range(width):
            a = x * frames // width
            b = max(a + 1, (x + 1) * frames // width)
            seg = samples[a:b]
            lo, hi = min(seg), max(seg)
            rms = math.sqrt(sum(v * v for v in seg[::4]) / len(seg[::4]))
            clipped = hi >= 32767 or lo <= -32768
            for y in range(int(mid - hi * scale), int(mid - lo * scale) + 1):
                put(x, y, b"\xff\x30\x30" if clipped else b"\x40\x70\xa0")
            for y in range(int(mid - rms * scale), int(mid + rms * scale) + 1):
                put(x, y, b"\x90\xd0\xff")
        level = 32768 * 10 ** (-3 / 20)
        for x in range(0, width, 3):
            put(x, int(mid - level * scale), b"\x80\x80\x40")
            put(x, int(mid + level * scale), b"\x80\x80\x40")
            put(x, mid, b"\x40\x40\x40")
    seconds = frames / rate
    i = 0
    while i * ORDER_SECONDS < seconds - 0.01:
        x = int(i * ORDER_SECONDS / seconds * width)
        for y in range(height):
            if y % 2 == 0:
                put(x, y, b"\x90\x90\x90")
        print(x, position(i))
        i += 1
    with open(dst, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height))
        out.write(pixels)

if __name__ == "__main__":
    main()
