#!/usr/bin/env python3
"""The real-server check tells the program's faults from the server's glitches.

    server_sound_test.py RENDER.wav "FRAMES BLOCKS"

FRAMES BLOCKS are the output's block and ring sizes as qv_output_sizes prints them.

Builds recordings from a render of the tune as a sink's monitor would hold them (silence
before and after), spoils each in one way, and runs the checker's alignment on it: the
server's kinds of trouble are counted once each and pass; each of the program's faults fails.
"""
import sys

import server_sound as s

FRAME = s.FRAME
RATE = s.RATE


def cut(pcm, start, end):
    return pcm[start * FRAME:None if end is None else end * FRAME]


def silence(n):
    return b"\0" * (n * FRAME)


def slower(pcm):
    """Every frame twice from the middle on: the pitch an octave down."""
    return b"".join(pcm[i:i + FRAME] * 2 for i in range(0, len(pcm), FRAME))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    s.set_output_sizes(sys.argv[2])
    BLOCK = s.BLOCK
    print(f"output: blocks of {BLOCK} frames, a ring of {s.RING // BLOCK} blocks")
    render = s.read_wav(sys.argv[1])
    music = cut(render, 0, 12 * RATE)
    b = 300 * BLOCK  # a block boundary well into the music
    m = b + 337  # and a frame that is not one
    cases = [
        # what, recording, program faults expected, server events expected
        ("the tune as it is", music, 0, 0),
        ("the server runs dry for 9 ms", cut(music, 0, m) + silence(400) + cut(music, m, None), 0, 1),
        ("the server drops 100 ms", cut(music, 0, m) + cut(music, m + 4410, None), 0, 1),
        ("the server repeats 100 ms", cut(music, 0, m) + cut(music, m - 4410, None), 0, 1),
        ("the server runs dry three times within 50 ms",
         cut(music, 0, m) + silence(300) + cut(music, m, m + 800) + silence(300) + cut(music, m + 800, m + 1500) +
         silence(200) + cut(music, m + 1500, None), 0, 1),
        ("a block repeated", cut(music, 0, b) + cut(music, b - BLOCK, None), 1, 0),
        ("a block skipped", cut(music, 0, b) + cut(music, b + BLOCK, None), 1, 0),
        ("a block from the lap before", cut(music, 0, b) + cut(music, b - s.RING, b - s.RING + BLOCK) +
         cut(music, b + BLOCK, None), 1, 0),
        ("a half-written block: its second half from the lap before",
         cut(music, 0, b + 400) + cut(music, b + 400 - s.RING, b + BLOCK - s.RING) + cut(music, b + BLOCK, None), 1, 0),
        ("the pitch an octave down from the middle on", cut(music, 0, m) + slower(cut(music, m, m + 2 * RATE)), 1, 0),
        ("the first block missing", cut(music, BLOCK, None), 1, 0),
    ]
    failures = 0
    for what, body, faults, events in cases:
        recording = silence(RATE) + body + silence(RATE)
        a = s.align(recording, render)
        got = (min(len(a.faults), 1), len(a.server_events))
        if got != (faults, events):
            failures += 1
            print(f"FAIL: {what}: {len(a.faults)} fault(s), {len(a.server_events)} server event(s); "
                  f"expected {'a fault' if faults else 'no fault'} and {events} event(s); {a.faults[:2]}")
        else:
            print(f"ok: {what}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
