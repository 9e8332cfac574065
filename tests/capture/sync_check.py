"""The flashes of orders 0 and 2 in a captured video against the onsets of their sound.

    sync_check.py FRAMES_CSV SOUND_RAW FPS

FRAMES_CSV holds ffprobe's time stamp and mean brightness of each decoded frame; SOUND_RAW
the decoded sound (16-bit stereo at 44100 Hz). A flash is a frame far brighter than the one
before it. Each flash's onset is found in the sound itself: the first sample of the music
for order 0; for order 2, within the second before its flash, the strongest rise of the
peak level (the next 5 ms against the 50 ms before) and in it the first sample louder than
anything in the 50 ms before. The flash must be the first frame at or after the onset: its
time stamp no earlier than the onset less 1 ms (Matroska keeps whole milliseconds, so frame
91 at 30 fps, 3.0333 s, is stamped 3.033 s; and a voice ramps in from silence, so the first
sample it makes heard can come a few samples after its tick begins) and the frame before it
earlier than the onset.
"""
import sys

import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

RATE = 44100


def main():
    frames = np.loadtxt(sys.argv[1], delimiter=",")
    sound = np.fromfile(sys.argv[2], dtype="<i2").reshape(-1, 2).astype(np.int32)
    fps = int(sys.argv[3])
    times, brightness = frames[:, 0], frames[:, 1]
    flashes = [i for i in range(1, len(frames)) if brightness[i] > 170 and brightness[i - 1] < 120]
    if len(flashes) != 2:
        print(f"want the flashes of orders 0 and 2, found {len(flashes)} at frames {flashes}")
        return 1
    peak = np.abs(sound).max(axis=1)

    onsets = [int(np.argmax(peak > 0))]
    end = int(times[flashes[1]] * RATE) + RATE // fps
    lo = end - RATE
    ahead = sliding_window_view(peak[lo:end + 220], 220).max(axis=1)[: end - lo]
    behind = sliding_window_view(peak[lo - 2205:end], 2205).max(axis=1)[: end - lo]
    rise = lo + int(np.argmax(ahead / np.maximum(behind, 1)))
    reference = peak[rise - 2205:rise].max()
    onsets.append(rise + int(np.argmax(peak[rise:rise + 220] > reference)))

    failed = 0
    for order, flash, onset in zip((0, 2), flashes, onsets):
        t, before = times[flash], times[flash - 1]
        onset_s = onset / RATE
        ok = t >= onset_s - 0.001 and before < onset_s
        print(f"order {order}: sound from {onset_s:.4f} s (sample {onset}), flash in frame {flash} "
              f"at {t:.4f} s, the frame before at {before:.4f} s: {'ok' if ok else 'WRONG'}")
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
