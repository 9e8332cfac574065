#!/usr/bin/env python3
"""What a real sound server played, held against the tune as the offline renderer makes it.

    server_sound.py [--sizes "FRAMES BLOCKS"] check RECORDING.raw RENDER.wav MIN_SECONDS
    server_sound.py [--sizes "FRAMES BLOCKS"] sync RECORDING.raw ARRIVALS RENDER.wav ROWS MODULE.xm

RECORDING.raw is the sink's monitor recorded with parec (16-bit stereo, 44100 Hz) from before
the intro started until after it ended; RENDER.wav is xmrender's render of the tune.

The recording is walked in 100 ms windows, each compared sample for sample with the render at
the current alignment. Where they part, the recording is re-aligned by finding its next few
milliseconds in the render nearby; each such re-alignment (or stretch of inserted silence) is
one event, however many windows it touches. An event is the server's (a dropout, a repeat, an
underrun filled with silence: they fall anywhere) unless it has the shape of the program's own
faults, whose units are the output's block and its ring of blocks:
  - content from a whole lap of the ring earlier (a block the mixing thread had not refilled
    in time, or refilled while the device read it);
  - a jump by whole blocks at a block boundary (a block repeated or skipped);
  - sound that is nowhere in the render (a half-written block, a wrong pitch or format);
  - the music not starting with the tune's first frame (a gap or a cut at the start).
The block and ring sizes are the program's own, as qv_output_sizes prints them ("FRAMES
BLOCKS": the frames in a block, the blocks in the ring): given with --sizes, or else asked of
qv_output_sizes in the build tree (the folder in BUILD, "build" by default) for the intro's module.

check: exit 1 on any such fault, or when fewer than MIN_SECONDS of the recording are equal to
the tune (the server's glitches may cost some, not much); the figures go to standard output.

sync: ARRIVALS holds "<monotonic s> <bytes so far>" per piece the recorder read; ROWS is the
test build's standard error with "row drawn <monotonic ns> <order> <row>" lines. For every
row drawn, the time its first frame was played by the sink (the recording's arrival times,
less the frames that came after it in the same piece) is subtracted from the time the frame
showing it was on the screen. Prints the music start's delay and the median and worst over
all later rows, in milliseconds (positive: the picture is late).
"""
import bisect
import statistics
import struct
import sys

import os
import subprocess

RATE = 44100
FRAME = 4
BLOCK = None  # frames in a block of the output; set by set_output_sizes
RING = None  # frames in its ring
WINDOW = RATE // 10
PROBE = 256  # frames searched for when re-aligning
MIN_PIECE = 24  # shorter sound between two silences is not placed
SILENCE = b"\0" * FRAME * 16  # a run of silent frames that the music itself does not have
EPISODE = RATE // 2  # events closer than this are one glitch of the server
SEARCH = 3 * RATE  # frames either side of the expected place
TAIL_SECONDS = 0.5  # the output stops mid-block at the end


def set_output_sizes(text):
    """Takes the output's units from qv_output_sizes' line "FRAMES BLOCKS"."""
    global BLOCK, RING
    try:
        block, blocks = (int(n) for n in text.split())
    except ValueError:
        sys.exit(f"FAIL: no output sizes in {text!r} (expected what qv_output_sizes prints)")
    if block <= 0 or blocks <= 0:
        sys.exit(f"FAIL: output sizes {text!r} make no ring")
    BLOCK, RING = block, block * blocks


def ask_output_sizes():
    """What qv_output_sizes in the build tree says for the intro's module."""
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    tool = os.path.join(root, os.environ.get("BUILD", "build"), "tests", "e2e", "qv_output_sizes")
    try:
        return subprocess.run([tool, os.path.join(root, "resources", "quorvex.xm")], check=True,
                              capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        sys.exit(f"FAIL: the output's sizes: give --sizes, or build qv_output_sizes ({e})")


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    fmt, channels, rate, _, _, bits = struct.unpack("<HHIIHH", data[20:36])
    if (fmt, channels, rate, bits) != (1, 2, RATE, 16) or data[36:40] != b"data":
        sys.exit(f"FAIL: {path} is not 16-bit stereo PCM at {RATE} Hz")
    return data[44:]


def frames(pcm):
    return len(pcm) // FRAME


def silent(pcm, start, count):
    part = pcm[start * FRAME:(start + count) * FRAME]
    return part.count(0) == len(part)


def first_sound(pcm):
    rest = len(pcm) - len(pcm.lstrip(b"\0"))
    return None if rest == len(pcm) else rest // FRAME


def last_sound(pcm):
    kept = len(pcm.rstrip(b"\0"))
    return None if kept == 0 else (kept - 1) // FRAME


def first_difference(a, a0, b, b0, count):
    """Frames from a0/b0 that agree, up to count."""
    lo, hi = 0, count
    # Halving on slices: cheap, since slices compare in C.
    while lo < hi:
        mid = (lo + hi + 1) // 2
        if a[a0 * FRAME:(a0 + mid) * FRAME] == b[b0 * FRAME:(b0 + mid) * FRAME]:
            lo = mid
        else:
            hi = mid - 1
    return lo


def find_near(render, probe, expected):
    """Render frame where probe occurs, nearest to expected, frame-aligned; None if nowhere."""
    lo = max(0, expected - SEARCH) * FRAME
    hi = min(frames(render), expected + SEARCH + PROBE) * FRAME
    best = None
    i = render.find(probe, lo, hi)
    while i >= 0:
        if i % FRAME == 0:
            f = i // FRAME
            if best is None or abs(f - expected) < abs(best - expected):
                best = f
        i = render.find(probe, i + 1, hi)
    return best


def is_program_shape(at_render, shift):
    if shift % RING == 0:
        return True
    return shift % BLOCK == 0 and at_render % BLOCK == 0


class Alignment:
    def __init__(self):
        self.segments = []  # (recording frame, render frame, length)
        self.server_events = []  # episodes: lists of (recording s, shift in frames, silent frames)
        self.faults = []
        self.compared = 0


def align(recording, render):
    result = Alignment()
    start = first_sound(recording)
    end = last_sound(recording)
    tune_start = first_sound(render)
    if start is None:
        result.faults.append("the recording is silent")
        return result
    end = min(end + 1, frames(recording)) - int(TAIL_SECONDS * RATE)
    probe = recording[start * FRAME:(start + PROBE) * FRAME]
    at = find_near(render, probe, tune_start)
    if at != tune_start:
        if at is None:
            result.faults.append("the music's first sound is nowhere in the tune")
            return result
        # Whole blocks missing are the program's; a few frames lost while the server's stream
        # got going are the server's.
        if at % BLOCK == 0 or at - tune_start >= BLOCK:
            result.faults.append(f"the music starts {(at - tune_start) * 1000 / RATE:.1f} ms into the tune")
        else:
            result.server_events.append([(start / RATE, at - tune_start, 0)])
    offset = at - start  # render frame = recording frame + offset
    pos = start
    segment_start = pos
    while pos < end:
        count = min(WINDOW, end - pos, frames(render) - (pos + offset))
        if count <= 0:
            break
        same = first_difference(recording, pos, render, pos + offset, count)
        pos += same
        result.compared += same
        if same == count:
            continue
        # The recording parts from the render here: close the segment and find where it goes on.
        if pos > segment_start:
            result.segments.append((segment_start, segment_start + offset, pos - segment_start))
        # Silence the server put in (an underrun), then the next piece of sound, cut where the
        # next silence begins, so that it can be found in one piece.
        rest = recording[pos * FRAME:end * FRAME]
        gap = (len(rest) - len(rest.lstrip(b"\0"))) // FRAME
        if pos + gap >= end:
            break
        piece = recording[(pos + gap) * FRAME:(pos + gap + PROBE) * FRAME]
        cut = piece.find(SILENCE)
        while cut >= 0 and cut % FRAME:
            cut = piece.find(SILENCE, cut + 1)
        if cut >= 0:
            piece = piece[:cut]
        if len(piece) < MIN_PIECE * FRAME:
            pos += gap + len(piece) // FRAME  # a sliver between two silences: nothing to place
            segment_start = pos
            continue
        found = find_near(render, piece, pos + gap + offset)
        if found is None:
            result.faults.append(f"at {pos / RATE:.3f} s of the recording: sound that is not in the tune")
            pos += gap + len(piece) // FRAME
            segment_start = pos
            continue
        shift = found - (pos + gap + offset)
        event = (pos / RATE, shift, gap)
        if is_program_shape(pos + offset, shift) and gap == 0:
            result.faults.append(f"at {pos / RATE:.3f} s of the recording: the tune jumps by {shift} frames "
                                 f"at tune frame {pos + offset} (a block repeated, skipped or stale)")
        elif result.server_events and pos - result.server_events[-1][-1][0] * RATE < EPISODE:
            result.server_events[-1].append(event)
        else:
            result.server_events.append([event])
        pos += gap
        offset = found - pos
        segment_start = pos
    if pos > segment_start:
        result.segments.append((segment_start, segment_start + offset, pos - segment_start))
    return result


def check(recording_path, render_path, min_seconds):
    with open(recording_path, "rb") as f:
        recording = f.read()
    render = read_wav(render_path)
    a = align(recording, render)
    seconds = a.compared / RATE
    print(f"compared {seconds:.1f} s of the recording with the render; "
          f"{len(a.server_events)} server event(s)")
    for episode in a.server_events:
        t = episode[0][0]
        moved = sum(shift for _, shift, _ in episode) * 1000 / RATE
        silence = sum(gap for _, _, gap in episode) * 1000 / RATE
        print(f"  server: at {t:.3f} s, {len(episode)} jump(s) over {(episode[-1][0] - t) * 1000:.0f} ms, "
              f"{moved:+.1f} ms in all, {silence:.1f} ms of silence put in")
    for fault in a.faults[:10]:
        print("FAIL: " + fault)
    ok = not a.faults
    if seconds < min_seconds:
        print(f"FAIL: only {seconds:.1f} s matched the tune (at least {min_seconds:.0f} s expected)")
        ok = False
    return 0 if ok else 1


def module_timing(path):
    with open(path, "rb") as f:
        header = f.read(80)
    speed, bpm = struct.unpack("<HH", header[76:80])
    return speed * (RATE * 5 // (2 * bpm))  # frames per row


def sync(recording_path, arrivals_path, render_path, rows_path, module_path):
    with open(recording_path, "rb") as f:
        recording = f.read()
    render = read_wav(render_path)
    a = align(recording, render)
    arrivals = []
    with open(arrivals_path) as f:
        for line in f:
            t, total = line.split()
            arrivals.append((float(t), int(total) // FRAME))
    ends = [n for _, n in arrivals]
    # The sink plays at its own steady pace, so a frame was played no later than any piece
    # that held it arrived, less the frames after it in that piece; the tightest such bound
    # over the pieces of the next second is its time.
    def played_at(frame):
        i = bisect.bisect_left(ends, frame + 1)
        best = None
        for t, n in arrivals[i:i + 200]:
            bound = t - (n - frame - 1) / RATE
            best = bound if best is None else min(best, bound)
        return best

    def recording_frame(tune_frame):
        for rec, ren, length in a.segments:
            if ren <= tune_frame < ren + length:
                return rec + tune_frame - ren
        return None

    per_row = module_timing(module_path)
    delays = []
    start_delay = None
    with open(rows_path) as f:
        for line in f:
            parts = line.split()
            if parts[:2] != ["row", "drawn"] or int(parts[3]) < 0:
                continue
            drawn = int(parts[2]) * 1e-9
            order, row = int(parts[3]), int(parts[4])
            rec = recording_frame((order * 64 + row) * per_row)
            if rec is None:
                continue
            played = played_at(rec)
            if played is None:
                continue
            delay = (drawn - played) * 1000
            if order == 0 and row == 0 and start_delay is None:
                start_delay = delay
            else:
                delays.append(delay)
    if not delays:
        print("FAIL: no row could be matched with the recording")
        return 1
    late = max(delays)
    early = min(delays)
    print(f"rows measured: {len(delays)} (server events: {len(a.server_events)}, program faults: {len(a.faults)})")
    if start_delay is not None:
        print(f"music start: picture {start_delay:+.1f} ms against the sound")
    print(f"delay of a row's cue behind its sound: median {statistics.median(delays):+.1f} ms, "
          f"worst late {late:+.1f} ms, worst early {early:+.1f} ms")
    return 0


if __name__ == "__main__":
    args = sys.argv[1:]
    if args[:1] == ["--sizes"] and len(args) >= 2:
        sizes = args[1]
        args = args[2:]
    else:
        sizes = None
    mode = args[0] if args else ""
    if mode not in ("check", "sync") or len(args) != {"check": 4, "sync": 6}[mode]:
        sys.exit(__doc__)
    set_output_sizes(sizes if sizes is not None else ask_output_sizes())
    if mode == "check":
        sys.exit(check(args[1], args[2], float(args[3])))
    sys.exit(sync(*args[1:6]))
