#!/usr/bin/env python3
"""Compares what a PulseAudio null sink received with the tune as the offline renderer makes it.

    sound_match.py SINK.raw RENDER.wav

SINK.raw is the sink's monitor as parec recorded it (16-bit stereo at 44100 Hz, raw); RENDER.wav
is xmrender's rendering of the module.

Between the program and the sink lie Wine's audio driver and the sound server; on a busy
machine Wine's own stream runs dry (an underrun: silence, after which the tune goes on where it
stopped), and the server may drop or repeat a stretch, so the recording is the render in pieces,
not the render whole. It is judged piece by piece: the start is found by cross-correlating the
recording's first 50 ms of sound with the render's first seconds, then every 64-frame chunk of
sound must be the render's frames exactly, following the previous chunk's place, or up to
AHEAD_SECONDS ahead of it (a dropped stretch; about 0.7 s measured while Wine's output starts on
a loaded machine), or at most REACH_SECONDS behind it (a repeated one). Those are reported, the
underruns with their count and length, and do not fail.

The program's own faults have the shape of its ring, which holds about two seconds of sound:
  - a chunk two seconds stale: a block of the ring not refilled in time plays what the ring
    held one lap before;
  - a jump of two seconds ahead: a wrong play position has the ring refilled a lap early.
Either fails the check once it lasts a few chunks in a row (so that no single chance match of
64 frames can stand for it), as does a wrong format or rate (the sound matches nowhere) and a
stuck output (no progress through the tune).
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
REACH_SECONDS = 0.5
AHEAD_SECONDS = 1.5
REACH = int(REACH_SECONDS * RATE)
AHEAD = int(AHEAD_SECONDS * RATE)
# The program's faults move the stream by a lap of its ring, about two seconds: a shift
# between these is one of them, once it holds for FAULT_CHUNKS chunks in a row.
LAP_LOW = int(1.75 * RATE)
LAP_HIGH = int(2.25 * RATE)
FAULT_CHUNKS = 3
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


def find_lap(rendered, chunk, expected):
    """Where `chunk` is found a lap of the ring away from `expected`, behind or ahead (the
    shift, negative for stale sound), or None."""
    stale = exact_at(rendered, chunk, expected - LAP_HIGH, expected - LAP_LOW)
    if stale:
        return stale[-1] - expected
    early = exact_at(rendered, chunk, expected + LAP_LOW, expected + LAP_HIGH)
    return early[0] - expected if early else None


class Verdict:
    """What the walk through a recording found; `faults` empty when it holds."""

    def __init__(self):
        self.faults = []
        self.lines = []
        self.underruns = 0  # silent stretches inside the music after which it went on in place
        self.underrun_frames = 0
        self.cuts = 0  # the server's drops and repeats


def judge(recorded, rendered):
    verdict = Verdict()
    say = verdict.lines.append
    say(f"recording: {len(recorded) / RATE:.2f} s")
    loud = np.nonzero(np.any(recorded != 0, axis=1))[0]
    if len(loud) == 0:
        verdict.faults.append("the sink got only silence")
        return verdict
    first, last = int(loud[0]), int(loud[-1])

    start, score = correlate_start(recorded, rendered, first)
    say(f"start: the recording's first sound at {first / RATE:.3f} s is the render's frame {start}, correlation {score:.4f}")
    # A cut inside the probe lowers the score; the chunks below are judged exactly.
    if score < 0.5:
        verdict.faults.append("the recording's first sound is not the beginning of the tune")
        return verdict

    matched = unmatched = 0
    expected = start
    furthest = start
    # Where the tune had got, and the recording's frame, when the sound last stopped matching
    # (silence or sound out of place); None while it matches.
    gap_from = gap_at = None
    lap_shift, lap_run = None, 0  # a shift by a lap and for how many chunks in a row
    for at in range(first, last - CHUNK, CHUNK):
        chunk = recorded[at : at + CHUNK]
        if not np.any(chunk):
            if gap_from is None:
                gap_from, gap_at = expected, at
            continue
        found = find_near(rendered, chunk, expected)
        if found is None:
            found = find_ahead(rendered, chunk, expected)
        if found is None:
            shift = find_lap(rendered, chunk, expected)
            lap_run = lap_run + 1 if shift is not None and shift == lap_shift else (1 if shift is not None else 0)
            lap_shift = shift
            if lap_run == FAULT_CHUNKS:
                what = "two seconds stale (a late refill of the ring)" if shift < 0 else "two seconds early (a wrong play position)"
                verdict.faults.append(f"at {at / RATE:.2f} s of the recording the sound is {what}: "
                                      f"the render's frames {abs(shift)} frames "
                                      f"{'behind' if shift < 0 else 'ahead of'} where the tune was")
            if gap_from is None:
                gap_from, gap_at = expected, at
            unmatched += 1
            expected += CHUNK
            continue
        lap_shift, lap_run = None, 0
        if gap_from is not None:
            # An underrun: silence, then the tune from where it had got (give or take the
            # chunks that hold both sound and silence).
            quiet = int(np.count_nonzero(~np.any(recorded[gap_at:at], axis=1)))
            if quiet and gap_from <= found <= gap_from + 2 * CHUNK:
                verdict.underruns += 1
                verdict.underrun_frames += quiet
            elif found != expected:
                verdict.cuts += 1
            gap_from = None
        elif found != expected:
            verdict.cuts += 1
        matched += 1
        expected = found + CHUNK
        furthest = max(furthest, expected)
    total = matched + unmatched
    say(f"chunks of {CHUNK} frames with sound: {total}, exact {matched}, unmatched {unmatched}")
    say(f"Wine's underruns: {verdict.underruns}, {verdict.underrun_frames / RATE * 1000:.0f} ms of silence "
        f"after which the tune went on in place; the server's drops and repeats: {verdict.cuts}")
    say(f"the recording reaches {furthest / RATE:.2f} s into the tune")
    if total == 0 or unmatched > MAX_UNMATCHED * total:
        verdict.faults.append(f"more than {MAX_UNMATCHED:.0%} of the sound is not the tune's frames near where they belong")
    if furthest < MIN_TUNE_SECONDS * RATE:
        verdict.faults.append(f"the music did not get {MIN_TUNE_SECONDS:.0f} s into the tune")
    return verdict


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: sound_match.py SINK.raw RENDER.wav")
    with open(sys.argv[1], "rb") as f:
        recorded = frames(f.read())
    rendered = frames(read_wav(sys.argv[2]))
    verdict = judge(recorded, rendered)
    print("\n".join(verdict.lines))
    if verdict.faults:
        fail("; ".join(verdict.faults))
    print("ok")


if __name__ == "__main__":
    main()
