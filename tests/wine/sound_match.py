#!/usr/bin/env python3
"""Compares what a PulseAudio null sink received with the tune as the offline renderer makes it.

    sound_match.py SINK.raw RENDER.wav

SINK.raw is the sink's monitor as parec recorded it (16-bit stereo at 44100 Hz, raw); RENDER.wav
is xmrender's rendering of the module.

Between the program and the sink lie Wine's audio driver and the sound server; on a busy
machine they drop stretches of the stream and fill late ones with silence (measured here:
dozens of such cuts in 15 s under load), so the recording is the render cut into pieces, not
the render whole. It is judged piece by piece: the start is found by cross-correlating the
recording's first 50 ms of sound with the render's first seconds, then every 64-frame chunk
of sound must be the render's frames exactly, following the previous chunk's place or up to
three seconds ahead of it (a dropped stretch; about 0.7 s measured while Wine's output starts on a
loaded machine), or at most half a second behind it (a repeated one). The program's own faults do not
look like that: a block of the ring not refilled in time plays what the ring held two seconds
before, a wrong format or rate matches nowhere, a stuck output stops the progress through the
tune.
Exit status 0 when all holds; the figures go to standard output.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from sound import RATE, fail, read_wav  # noqa: E402

CHUNK = 64
# How far back a repeated stretch, and how far ahead a dropped one, may take the stream
# against the render.
REACH = RATE // 2
AHEAD = 3 * RATE
# Chunks that may miss: those that straddle a cut.
MAX_UNMATCHED = 0.10
# The recording must take the listener this far into the tune.
MIN_TUNE_SECONDS = 8.0


def frames(raw):
    usable = len(raw) - len(raw) % 4
    return np.frombuffer(raw[:usable], dtype="<i2").reshape(-1, 2)


def correlate_start(recorded, rendered, first):
    """The render frame that the recording's sound starting at `first` begins with, found by
    cross-correlating its first 50 ms with the render's first three seconds."""
    probe = recorded[first : first + RATE // 20].sum(axis=1).astype(np.float64)
    signal = rendered[: 3 * RATE].sum(axis=1).astype(np.float64)
    size = 1 << int(np.ceil(np.log2(len(signal) + len(probe))))
    correlation = np.fft.irfft(np.fft.rfft(signal, size) * np.conj(np.fft.rfft(probe, size)), size)
    correlation = correlation[: len(signal) - len(probe) + 1]
    lag = int(np.argmax(correlation))
    segment = signal[lag : lag + len(probe)]
    norm = np.sqrt(np.dot(segment, segment) * np.dot(probe, probe))
    return lag, (float(np.dot(segment, probe) / norm) if norm else 0.0)


def exact_at(rendered, chunk, low, high):
    """The render frames from `low` to `high` where `chunk` starts exactly, in order."""
    low, high = max(0, low), min(len(rendered) - len(chunk), high)
    if high < low:
        return []
    hits = np.nonzero((rendered[low : high + 1, 0] == chunk[0, 0]) & (rendered[low : high + 1, 1] == chunk[0, 1]))[0]
    return [low + int(h) for h in hits if np.array_equal(rendered[low + int(h) : low + int(h) + len(chunk)], chunk)]


def find_ahead(rendered, chunk, expected):
    """The first render frame at or after `expected`, within AHEAD, where `chunk` is found."""
    hits = exact_at(rendered, chunk, expected, expected + AHEAD)
    return hits[0] if hits else None


def find_near(rendered, chunk, expected):
    """The render frame nearest `expected` (within REACH) where `chunk` is found exactly."""
    hits = exact_at(rendered, chunk, expected - REACH, expected + REACH)
    return min(hits, key=lambda at: abs(at - expected)) if hits else None


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: sound_match.py SINK.raw RENDER.wav")
    with open(sys.argv[1], "rb") as f:
        recorded = frames(f.read())
    rendered = frames(read_wav(sys.argv[2]))
    print(f"recording: {len(recorded) / RATE:.2f} s")
    loud = np.nonzero(np.any(recorded != 0, axis=1))[0]
    if len(loud) == 0:
        fail("the sink got only silence")
    first, last = int(loud[0]), int(loud[-1])

    start, score = correlate_start(recorded, rendered, first)
    print(f"start: the recording's first sound at {first / RATE:.3f} s is the render's frame {start}, correlation {score:.4f}")
    # A cut inside the probe lowers the score; the chunks below are judged exactly.
    if score < 0.5:
        fail("the recording's first sound is not the beginning of the tune")

    matched = unmatched = silent = cuts = 0
    expected = start
    furthest = start
    for at in range(first, last - CHUNK, CHUNK):
        chunk = recorded[at : at + CHUNK]
        if not np.any(chunk):
            silent += 1  # the driver or the server filled a late stretch with silence
            continue
        found = find_near(rendered, chunk, expected)
        if found is None:
            found = find_ahead(rendered, chunk, expected)
        if found is None:
            unmatched += 1
            expected += CHUNK
            continue
        if found != expected:
            cuts += 1
        matched += 1
        expected = found + CHUNK
        furthest = max(furthest, expected)
    total = matched + unmatched
    print(f"chunks of {CHUNK} frames with sound: {total}, exact {matched}, unmatched {unmatched}; "
          f"silent {silent * CHUNK / RATE:.2f} s; {cuts} cuts in the stream")
    print(f"the recording reaches {furthest / RATE:.2f} s into the tune")
    if total == 0 or unmatched > MAX_UNMATCHED * total:
        fail(f"more than {MAX_UNMATCHED:.0%} of the sound is not the tune's frames near where they belong")
    if furthest < MIN_TUNE_SECONDS * RATE:
        fail(f"the music did not get {MIN_TUNE_SECONDS:.0f} s into the tune")
    print("ok")


if __name__ == "__main__":
    main()
