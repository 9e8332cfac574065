#!/usr/bin/env python3
"""The Wine sound check tells the program's faults from Wine's and the server's trouble.

    sound_match_test.py

Builds recordings from a stand-in for the render (noise, so that every stretch of it is found
in one place only) as the sink would hold them, spoils each in one way, and judges it: Wine's
underruns and the server's drops and repeats are reported and pass; a stale lap of the ring
and a jump by a lap fail. Exit status 0 when every case is judged as it should be.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sound_match as m  # noqa: E402

RATE = m.RATE
LAP = 100 * 884  # the ring of the program: 100 blocks of 884 frames


def silence(frames):
    return np.zeros((frames, 2), dtype=np.int16)


def main():
    rng = np.random.default_rng(21)
    render = rng.integers(-20000, 20000, size=(14 * RATE, 2), dtype=np.int16)
    at = 6 * RATE + 337  # well into the music, not on a block boundary
    block = 884
    music = render[: 12 * RATE]
    lead = silence(RATE // 3)

    def underruns(count):
        pieces, previous = [], 0
        for i in range(1, count + 1):
            cut = i * RATE + 101
            pieces += [music[previous:cut], silence(RATE * 30 // 1000)]
            previous = cut
        return np.concatenate(pieces + [music[previous:]])

    cases = [
        # what, recording, fails, underruns reported
        ("the tune as it is", np.concatenate([lead, music]), False, 0),
        ("Wine's stream runs dry six times for 30 ms", np.concatenate([lead, underruns(6)]), False, 6),
        ("the server drops 0.7 s at the start",
         np.concatenate([lead, music[: RATE // 10], music[RATE // 10 + int(0.7 * RATE):]]), False, 0),
        ("the server repeats 0.1 s", np.concatenate([lead, music[:at], music[at - RATE // 10:]]), False, 0),
        ("a block two seconds stale",
         np.concatenate([lead, music[:at], render[at - LAP : at - LAP + block], music[at + block:]]), True, 0),
        ("a jump of two seconds ahead", np.concatenate([lead, music[:at], render[at + LAP:]]), True, 0),
        ("a stale block right after an underrun",
         np.concatenate([lead, music[:at], silence(1000), render[at - LAP : at - LAP + block], music[at + block:]]),
         True, 0),
    ]
    wrong = 0
    for what, recording, fails, expected_underruns in cases:
        verdict = m.judge(recording, render)
        ok = bool(verdict.faults) == fails and (fails or verdict.underruns == expected_underruns)
        print(f"{'ok  ' if ok else 'FAIL'} {what}: faults {verdict.faults or 'none'}; "
              f"underruns {verdict.underruns}, cuts {verdict.cuts}")
        if not ok:
            print("\n".join("     " + line for line in verdict.lines))
            wrong += 1
    sys.exit(1 if wrong else 0)


if __name__ == "__main__":
    main()
