#!/usr/bin/env python3
"""The music's first beat against its picture, from a run recorded by bench/sync.sh.

    bench/first_beat.py RECORDING.raw ARRIVALS RENDER.wav ROWS

The same files as server_sound.py's sync (the sink's monitor recorded from before the intro
started, the recorder's arrival times, xmrender's render of the tune, the test build's "row
drawn" reports). The tune's first frame is found where the recording's first sound lies, less
the silence the render begins with: the start needs no alignment of the music, which the
walk in 100 ms windows may place only a little later. Then the moment the sink played it is
held against the moment the first frame showing order 0, row 0 (the flash, the tunnel and
the emblem) was on the screen; likewise the flash at order 2, row 0, whose place in the
recording comes from the alignment. Positive: the picture is late. The bound, as for every
row: from one block of the output (20 ms) early, the cue firing at the start of the block
that holds the row, to one frame late.
"""
import bisect
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import server_sound as ss  # noqa: E402

FRAMES_PER_ROW = 6 * (ss.RATE * 5 // (2 * 125))  # the tune's speed and tempo


def main(recording_path, arrivals_path, render_path, rows_path):
    with open(recording_path, "rb") as f:
        recording = f.read()
    render = ss.read_wav(render_path)
    arrivals = []
    with open(arrivals_path) as f:
        for line in f:
            t, total = line.split()
            arrivals.append((float(t), int(total) // ss.FRAME))
    ends = [n for _, n in arrivals]

    # As in server_sound.py: the tightest bound over the pieces that arrived after the frame.
    def played_at(frame):
        i = bisect.bisect_left(ends, frame + 1)
        bounds = [t - (n - frame - 1) / ss.RATE for t, n in arrivals[i:i + 200]]
        return min(bounds) if bounds else None

    drawn = {}
    with open(rows_path) as f:
        for line in f:
            parts = line.split()
            if parts[:2] == ["row", "drawn"]:
                drawn.setdefault((int(parts[3]), int(parts[4])), int(parts[2]) * 1e-9)
    rec_first, ren_first = ss.first_sound(recording), ss.first_sound(render)
    if rec_first is None or ren_first is None or (0, 0) not in drawn:
        print("FAIL: no first beat: no sound recorded, or order 0 row 0 never drawn")
        return 1
    start = rec_first - ren_first
    played = played_at(start)
    if played is None:
        print("FAIL: the recorder's arrival times end before the first beat")
        return 1
    first = (drawn[(0, 0)] - played) * 1000
    print(f"first beat (order 0, row 0: flash, tunnel, emblem): picture {first:+.1f} ms against its sound")

    a = ss.align(recording, render)
    tune_frame = 2 * 64 * FRAMES_PER_ROW
    rec = next((r + tune_frame - s for r, s, n in a.segments if s <= tune_frame < s + n), None)
    if (2, 0) in drawn and rec is not None and played_at(rec) is not None:
        print(f"flash at order 2, row 0: picture {(drawn[(2, 0)] - played_at(rec)) * 1000:+.1f} ms against its sound")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:5]))
