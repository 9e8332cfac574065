#!/usr/bin/env python3
"""Compares what the intro handed to the sound device with the tune as the offline renderer
makes it.

    sound.py DEVICE.raw RENDER.wav

DEVICE.raw is the stream SDL's disk audio driver wrote (raw bytes, no header); RENDER.wav is
xmrender's rendering of the same module. The device stream must be, after any silence the
driver put before it, the render's frames byte for byte: this is what shows that the device
was opened for 16-bit stereo at 44100 Hz (any other format would have been converted or
written differently) and that the music begins with the tune's first frame. The last half
second is left out: at the end the output stops and the driver may write a part of a buffer
or silence. Exit status 0 when all holds; the figures go to standard output.
"""
import struct
import sys

RATE = 44100
FRAME = 4  # 16-bit stereo
# Leading silence the driver may write before the first frame of the tune: the device opens
# at the music start, so this is the time the output takes to start, far below the 3 s of
# boot screen that a device opened with the program would add.
MAX_LEAD_SECONDS = 1.5
TAIL_SECONDS = 0.5
MIN_COMPARED_SECONDS = 2.0


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 44 or data[0:4] != b"RIFF" or data[8:16] != b"WAVEfmt ":
        fail(f"{path}: not a WAV file")
    fmt, channels, rate, byte_rate, align, bits = struct.unpack("<HHIIHH", data[20:36])
    if (fmt, channels, rate, byte_rate, align, bits) != (1, 2, RATE, RATE * FRAME, FRAME, 16):
        fail(f"{path}: format {fmt}, {channels} channels, {rate} Hz, {bits} bits; expected 16-bit stereo PCM at {RATE} Hz")
    if data[36:40] != b"data":
        fail(f"{path}: no data chunk where expected")
    (size,) = struct.unpack("<I", data[40:44])
    return data[44 : 44 + size]


def first_sound(pcm):
    """Byte offset of the first frame that is not silence, or None."""
    for i in range(0, len(pcm) - FRAME + 1, FRAME):
        if pcm[i : i + FRAME] != b"\0" * FRAME:
            return i
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: sound.py DEVICE.raw RENDER.wav")
    with open(sys.argv[1], "rb") as f:
        device = f.read()
    render = read_wav(sys.argv[2])

    print(f"device stream: {len(device)} bytes, {len(device) / (RATE * FRAME):.2f} s")
    if len(device) % FRAME:
        fail("the device stream is not a whole number of 16-bit stereo frames")
    heard, rendered = first_sound(device), first_sound(render)
    if rendered is None:
        fail("the render is silent")
    if heard is None:
        fail("the device got only silence")
    lead = heard - rendered
    print(f"silence before the tune: {lead // FRAME} frames")
    if lead < 0:
        fail("the device got sound before the tune's first sound")
    if lead > MAX_LEAD_SECONDS * RATE * FRAME:
        fail(f"{lead / (RATE * FRAME):.2f} s of silence before the tune: the device did not start with the music")

    n = min(len(device) - lead - int(TAIL_SECONDS * RATE) * FRAME, len(render))
    print(f"compared: {n // FRAME} frames, {n / (RATE * FRAME):.2f} s")
    if n < MIN_COMPARED_SECONDS * RATE * FRAME:
        fail("less than 2 s of the tune reached the device")
    got, want = device[lead : lead + n], render[:n]
    if got != want:
        first = next(i for i in range(n) if got[i] != want[i]) // FRAME
        fail(f"the device stream differs from the render from frame {first} ({first / RATE:.3f} s into the tune) on")

    samples = struct.unpack(f"<{n // 2}h", got)
    peak = max(abs(v) for v in samples)
    rms = (sum(v * v for v in samples) / len(samples)) ** 0.5
    print(f"peak {peak}, rms {rms:.0f}")
    if peak < 1000 or rms < 100:
        fail("the tune is (almost) silent")
    print("ok")


if __name__ == "__main__":
    main()
