#!/usr/bin/python3
"""Measures the tune the way a listener would hear it, and checks the module's shape.

usage: report.py XMRENDER MODULE [INSTRUMENTS]

Renders the module through our own player (xmrender) once with all four channels and once per
channel with the other channels' cells removed, then prints, each with its goal:
  - the module facts the show relies on (channels, orders, rows, restart, table, speed, tempo,
    effects, size) and the rate of every cymbal sample against the output rate;
  - pitch: every note of a pitched instrument held two rows or more, away from arpeggios and
    slides, against its equal-tempered pitch (power centroid of the fundamental and the octave,
    so chorus voices count where the ear puts them); the thirds of the pads the same way;
  - warble: the swing of the short-term level (max - min, in dB) inside every held note of a
    sustained instrument, from the end of its envelope's attack to the next cell on the channel;
  - the peaks: sample peak, clipped samples and the true peak (four times oversampled);
  - the arc: loudness per order (K-weighted, ungated LUFS), the step of each order from the
    breakdown to the climax, each riser's bar against the bar after it;
  - the climax: kick against the bass between hits (40-250 Hz), the harmony's share of
    60-250 Hz, arpeggio tones against the lead, the crash's level when it is cut, bars with four
    kicks;
  - the climax's balance: the lead against the harmony channel, the bass against the drums and
    its 250-500 Hz band against the mix, a chord on the harmony channel from row 0;
  - the pads' voicing: chord tones a third apart below C4 (they beat);
  - the writing: order 3 against order 2, the theme's opening motif and where it comes back,
    climax bars that repeat a theme bar, and the lead's line in orders 2-13: its share of chord
    tones, of steps that are thirds or fourths, of bars that open with the 3-3-2 rhythm, and the
    climax's own one-bar idea and how often it comes (with different endings).
Where a goal is new, its line gives the third draft's figure beside it ("was ...").
Debian's python3 with numpy (python3-numpy); the timing is fixed: 6 ticks of 882 frames a row.
"""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

RATE = 44100
ROW = 6 * 882
ORDER_ROWS = 64
BAR_ROWS = 16
EFFECT_NAMES = {0: "0", 1: "1", 2: "2", 10: "A", 12: "C", 15: "F"}


# ------------------------------------------------------------------------------ module reading
def u16(b, at):
    return b[at] | b[at + 1] << 8


def u32(b, at):
    return u16(b, at) | u16(b, at + 2) << 16


def read_module(data):
    m = {"size": len(data)}
    header = u32(data, 60)
    m["length"], m["restart"], m["channels"] = u16(data, 64), u16(data, 66), u16(data, 68)
    npat, nins = u16(data, 70), u16(data, 72)
    m["flags"], m["speed"], m["bpm"] = u16(data, 74), u16(data, 76), u16(data, 78)
    m["orders"] = list(data[80 : 80 + m["length"]])
    at = 60 + header
    m["pattern_spans"] = []
    patterns = []
    ch = m["channels"]
    for _ in range(npat):
        start = at
        hlen, rows, packed = u32(data, at), u16(data, at + 5), u16(data, at + 7)
        at += hlen
        cells, k = [], at
        for _ in range(rows * ch if packed else 0):
            v = [0, 0, 0, 0, 0]
            first = data[k]
            k += 1
            if first & 0x80:
                for bit in range(5):
                    if first & (1 << bit):
                        v[bit] = data[k]
                        k += 1
            else:
                v[0] = first
                v[1:] = data[k : k + 4]
                k += 4
            cells.append(tuple(v))
        if not packed:
            cells = [(0, 0, 0, 0, 0)] * (rows * ch)
        patterns.append([cells[r * ch : (r + 1) * ch] for r in range(rows)])
        at += packed
        m["pattern_spans"].append((start, at))
    m["patterns"] = patterns
    m["instruments_at"] = at
    instruments = []
    for _ in range(nins):
        start = at
        size, count = u32(data, at), u16(data, at + 27)
        ins = {"name": data[at + 4 : at + 26].split(b"\0")[0].decode("latin-1")}
        env = [(u16(data, at + 33 + 96 + 4 * i), u16(data, at + 33 + 96 + 4 * i + 2)) for i in range(12)]
        npts, etype = data[at + 225], data[at + 233]
        ins["envelope"] = env[:npts] if (count and etype & 1 and npts >= 2) else []
        at = start + size
        samples = []
        for _ in range(count):
            length, lstart, llen = u32(data, at), u32(data, at + 4), u32(data, at + 8)
            fine = data[at + 13] - 256 if data[at + 13] > 127 else data[at + 13]
            stype = data[at + 14]
            rel = data[at + 16] - 256 if data[at + 16] > 127 else data[at + 16]
            samples.append({"length": length, "type": stype, "relnote": rel, "finetune": fine})
            at += 40
        for s in samples:
            at += s["length"]
        ins["samples"] = samples
        instruments.append(ins)
    m["instruments"] = instruments
    return m


def only_channel(data, m, keep):
    """The module with every cell outside channel `keep` emptied."""
    out = bytearray(data[: m["pattern_spans"][0][0]])
    ch = m["channels"]
    for p, rows in enumerate(m["patterns"]):
        packed = bytearray()
        for row in rows:
            for c, cell in enumerate(row):
                if c != keep or not any(cell):
                    packed.append(0x80)
                    continue
                mask = 0x80 | sum(1 << i for i in range(5) if cell[i])
                packed.append(mask)
                packed.extend(v for v in cell if v)
        start = m["pattern_spans"][p][0]
        hlen = u32(data, start)
        head = bytearray(data[start : start + hlen])
        head[7:9] = len(packed).to_bytes(2, "little")
        out += head + packed
    out += data[m["instruments_at"] :]
    return bytes(out)


def render(xmrender, data, seconds, work, name):
    src, dst = os.path.join(work, name + ".xm"), os.path.join(work, name + ".raw")
    with open(src, "wb") as f:
        f.write(data)
    subprocess.run([xmrender, "--raw", "--seconds", "%.4f" % seconds, src, dst], check=True)
    pcm = np.fromfile(dst, dtype="<i2").astype(np.float64) / 32768.0
    return pcm.reshape(-1, 2)


def read_kinds(path):
    kinds, name = {}, None
    if not path or not os.path.exists(path):
        return kinds
    with open(path) as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line.startswith("["):
                name = line[1:-1]
            elif "=" in line and name:
                k, v = (s.strip() for s in line.split("=", 1))
                if k in ("kind", "chord"):
                    kinds.setdefault(name, {})[k] = v
    return kinds


# ------------------------------------------------------------------------------ the timeline
def timeline(m, order_count):
    """Rows in play order: (order index, row, cells) for `order_count` orders of playback."""
    out, pos = [], 0
    for i in range(order_count):
        pattern = m["patterns"][m["orders"][pos]]
        for r, row in enumerate(pattern):
            out.append((i, r, row))
        pos += 1
        if pos >= m["length"]:
            pos = m["restart"]
    return out


def notes_on(tl, channel, names):
    """Note events of a channel: dict(start row, end row (next cell on the channel), note,
    instrument name, effects seen while it holds)."""
    events, current = [], None
    for g, (_, _, row) in enumerate(tl):
        note, ins, vol, eff, par = row[channel]
        if note and note <= 96:
            if current:
                current["end"] = min(current["end"], g)
                events.append(current)
            current = {"start": g, "end": 1 << 30, "note": note, "ins": names.get(ins, "?"),
                       "arp": eff == 0 and par != 0, "slide": eff in (1, 2), "up": eff == 1, "vol": vol}
            continue
        if note == 255 or ins or vol or eff or par:
            if current and current["end"] > g:
                current["end"] = g  # the steady part ends at the first cell after the note
            if current and eff in (1, 2):
                current["slide"] = True
                current["up"] = current.get("up") or eff == 1
            if current and eff == 0 and par:
                current["arp"] = True
    if current:
        current["end"] = min(current["end"], len(tl))
        events.append(current)
    return events


def hz(note):
    return 440.0 * 2.0 ** ((note - 58) / 12.0)


# ------------------------------------------------------------------------------ measures
def k_weight(freqs):
    """Power response of the loudness standard's K-weighting (its 48 kHz filters evaluated at
    the true frequencies)."""
    z = np.exp(-2j * np.pi * freqs / 48000.0)
    b1 = [1.53512485958697, -2.69169618940638, 1.19839281085285]
    a1 = [1.0, -1.69065929318241, 0.73248077421585]
    b2 = [1.0, -2.0, 1.0]
    a2 = [1.0, -1.99004745483398, 0.99007225036621]

    def h(b, a):
        return (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z)

    return np.abs(h(b1, a1) * h(b2, a2)) ** 2


def loudness(stereo):
    """Ungated K-weighted loudness of a stereo span, in LUFS."""
    total = 0.0
    for c in range(2):
        x = stereo[:, c]
        spec = np.abs(np.fft.rfft(x)) ** 2
        f = np.fft.rfftfreq(len(x), 1.0 / RATE)
        total += 2.0 * np.sum(spec * k_weight(f)) / len(x) ** 2
    return -0.691 + 10 * math.log10(max(total, 1e-20))


def band_energy(x, lo, hi):
    spec = np.abs(np.fft.rfft(x)) ** 2
    f = np.fft.rfftfreq(len(x), 1.0 / RATE)
    return float(np.sum(spec[(f >= lo) & (f < hi)]))


def band_signal(x, lo, hi):
    spec = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1.0 / RATE)
    spec[(f < lo) | (f >= hi)] = 0
    return np.fft.irfft(spec, len(x))


def spectrum(x, f0):
    """Power spectrum of a Hann-windowed span, zero-padded to four times its length at least and
    to bins of 0.3 % of f0 at most, so the centroid sees the shape of the peak, not a few bins."""
    n = 1 << int(math.ceil(math.log2(max(4 * len(x), RATE / (0.003 * f0)))))
    return np.abs(np.fft.rfft(x * np.hanning(len(x)), n)) ** 2, np.fft.rfftfreq(n, 1.0 / RATE)


def centroid_cents(spec, target):
    """Power centroid of a spectrum within 60 cents of `target`, in cents from it."""
    power, f = spec
    lo = np.searchsorted(f, target * 2 ** (-60 / 1200))
    hi = np.searchsorted(f, target * 2 ** (60 / 1200))
    total = power[lo:hi].sum()
    if total <= 0:
        return None, 0.0
    mean_hz = float(np.sum(f[lo:hi] * power[lo:hi]) / total)
    return 1200 * math.log2(mean_hz / target), float(total)


def pitch_cents(spec, f0):
    """Cents from f0 of the fundamental and its octave, weighted by their power."""
    parts = [centroid_cents(spec, f0 * h) for h in (1, 2)]
    parts = [(c, p) for c, p in parts if c is not None]
    total = sum(p for _, p in parts)
    return sum(c * p for c, p in parts) / total if total else None


def attack_seconds(envelope):
    if not envelope:
        return 0.03
    peak = max(range(len(envelope)), key=lambda i: envelope[i][1])
    return envelope[peak][0] * 0.02


def swing_db(x, f0, start, end):
    w = int(max(0.03, 3.0 / f0) * RATE)
    hop = int(0.005 * RATE)
    levels = []
    for a in range(start, end - w, hop):
        r = math.sqrt(float(np.mean(x[a : a + w] ** 2)))
        levels.append(20 * math.log10(max(r, 1e-9)))
    return (max(levels) - min(levels)) if len(levels) >= 4 else None


# ------------------------------------------------------------------------------ the report
def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    xmrender, path = sys.argv[1], sys.argv[2]
    here = os.path.dirname(os.path.abspath(__file__))
    kinds = read_kinds(sys.argv[3] if len(sys.argv) > 3 else os.path.join(here, "instruments.txt"))
    data = open(path, "rb").read()
    m = read_module(data)
    names = {i + 1: ins["name"] for i, ins in enumerate(m["instruments"])}
    byname = {ins["name"]: ins for ins in m["instruments"]}
    fails = []

    def goal(ok, text):
        print(("  ok    " if ok else "  MISS  ") + text)
        if not ok:
            fails.append(text)

    # ---- module facts
    print("module: %s, %d bytes" % (os.path.basename(path), m["size"]))
    effects = set()
    for p in (m["patterns"][o] for o in m["orders"]):
        for row in p:
            for cell in row:
                if cell[3] or cell[4]:
                    effects.add(cell[3])
    goal(m["channels"] == 4, "4 channels (%d)" % m["channels"])
    goal(m["length"] == 16, "16 orders (%d)" % m["length"])
    goal(all(len(m["patterns"][o]) == 64 for o in m["orders"]), "64-row patterns")
    goal(m["restart"] == 2, "restart at order 2 (%d)" % m["restart"])
    goal(m["flags"] & 1 == 1, "linear frequency table")
    goal(m["speed"] == 6 and m["bpm"] == 125, "speed 6, 125 BPM (%d, %d)" % (m["speed"], m["bpm"]))
    goal(effects <= set(EFFECT_NAMES), "effects the player plays (%s)" %
         " ".join(EFFECT_NAMES.get(e, "?%d" % e) for e in sorted(effects)))
    goal(m["size"] <= 65536, "at most 64 KiB (%d bytes)" % m["size"])
    for n in ("hat", "ohat", "crash", "tick"):
        if n in byname and byname[n]["samples"]:
            s = byname[n]["samples"][0]
            rate = 8363 * 2 ** ((s["relnote"] + s["finetune"] / 128) / 12)
            goal(rate >= RATE * 0.995, "%s played at %.0f Hz on C-4 (made for the %d Hz output)" % (n, rate, RATE))

    # ---- renders: one pass and the first bar after the loop seam
    orders_played = m["length"] + 1
    seconds = orders_played * ORDER_ROWS * ROW / RATE
    tl = timeline(m, orders_played)
    with tempfile.TemporaryDirectory() as work:
        mix = render(xmrender, data, seconds, work, "mix")
        lanes = [render(xmrender, only_channel(data, m, c), seconds, work, "ch%d" % c) for c in range(4)]
    mono = [l.mean(axis=1) for l in lanes]

    def span(g0, g1):
        return slice(g0 * ROW, g1 * ROW)

    # ---- pitch and warble
    print("pitch (cents from equal temperament, notes held 2 rows or more) and warble (dB):")
    pitched = {n for n, k in kinds.items() if k.get("kind") == "tone"}
    worst_pitch, worst_swing, thirds = {}, {}, []
    for c in range(4):
        for e in notes_on(tl, c, names):
            if e["ins"] not in pitched or e["arp"] or e["slide"] or e["end"] - e["start"] < 2:
                continue
            ins = byname[e["ins"]]
            f0 = hz(e["note"])
            a = e["start"] * ROW + int(max(0.06, attack_seconds(ins["envelope"])) * RATE)
            b = e["end"] * ROW - int(0.01 * RATE)
            # Long enough to resolve the note: ten periods of the fundamental and 0.1 s at least.
            if b - a < int(max(0.1, 10.0 / f0) * RATE):
                continue
            spec = spectrum(mono[c][a:b], f0)
            cents = pitch_cents(spec, f0)
            if cents is not None and abs(cents) > abs(worst_pitch.get(e["ins"], (0, 0))[0]):
                worst_pitch[e["ins"]] = (cents, tl[e["start"]][:2])
            worst_pitch.setdefault(e["ins"], (cents or 0.0, tl[e["start"]][:2]))
            chord = [float(r) for r in kinds[e["ins"]].get("chord", "1").split()]
            for r in chord:
                semis = 12 * math.log2(r)
                if abs(semis % 12 - 3) < 0.5 or abs(semis % 12 - 4) < 0.5:
                    t, _ = centroid_cents(spec, f0 * 2 ** (round(semis) / 12))
                    if t is not None:
                        thirds.append((abs(t), t, e["ins"], tl[e["start"]][:2]))
            sustained = not ins["envelope"] or ins["envelope"][-1][1] > 0
            if sustained and e["end"] - e["start"] >= 3:
                s = swing_db(mono[c], f0, a, b)
                if s is not None and s > worst_swing.get(e["ins"], (0, 0))[0]:
                    worst_swing[e["ins"]] = (s, tl[e["start"]][:2])
    for n in sorted(worst_pitch):
        cents, where = worst_pitch[n]
        goal(abs(cents) <= 3, "pitch %-6s worst %+6.1f cents (order %d row %d)" % (n, cents, *where))
    if thirds:
        t = max(thirds)
        goal(t[0] <= 3, "pad thirds worst %+6.1f cents (%s, order %d row %d)" % (t[1], t[2], *t[3]))
    for n in sorted(worst_swing):
        s, where = worst_swing[n]
        goal(s < 4, "swing %-6s worst %5.1f dB (order %d row %d)" % (n, s, *where))

    # ---- the whole: level, clipping, width
    peak = float(np.max(np.abs(mix)))
    clipped = int(np.sum(np.abs(mix) >= 32767 / 32768.0))
    # True peak: the peak between the samples, as a converter's reconstruction puts it, from four
    # times oversampling (band-limited, in overlapping chunks).
    true_peak, chunk, pad = 0.0, 1 << 18, 256
    for c in range(2):
        x = mix[:, c]
        for a in range(0, len(x), chunk):
            part = x[max(0, a - pad) : a + chunk + pad]
            up = np.fft.irfft(np.fft.rfft(part), 4 * len(part)) * 4
            lo = (a - max(0, a - pad)) * 4
            true_peak = max(true_peak, float(np.max(np.abs(up[lo : lo + 4 * chunk]))))
    goal(true_peak <= 10 ** (-1 / 20), "true peak %.1f dBTP (at most -1; was -2.0)" % (20 * math.log10(true_peak)))
    corr = float(np.corrcoef(mix[:, 0], mix[:, 1])[0, 1])
    goal(clipped == 0, "peak %.1f dBFS, %d clipped samples; L/R correlation %.2f" %
         (20 * math.log10(max(peak, 1e-9)), clipped, corr))

    balance = []
    for i in range(m["length"]):
        part = mix[span(i * 64, i * 64 + 64)]
        left, right = (loudness(np.repeat(part[:, c : c + 1], 2, axis=1)) for c in (0, 1))
        balance.append(left - right)
    worst = max(range(len(balance)), key=lambda i: abs(balance[i]))
    print("        balance per order (left - right, LU): " + " ".join("%d:%+.1f" % (i, v) for i, v in enumerate(balance)))
    goal(abs(balance[worst]) < 2.0, "left and right within 2 LU in every order (worst %+.1f, order %d)" %
         (balance[worst], worst))

    # ---- the arc
    order_lufs = [loudness(mix[span(i * 64, i * 64 + 64)]) for i in range(m["length"])]
    print("loudness per order (LUFS): " + " ".join("%d:%.1f" % (i, v) for i, v in enumerate(order_lufs)))
    was_step = {11: "+0.0", 12: "+0.9"}
    for i in range(7, 13):
        step = order_lufs[i] - order_lufs[i - 1]
        goal(step >= 0.5, "order %d lifts %+.1f LU over order %d (at least 0.5)%s" %
             (i, step, i - 1, "; was %s" % was_step[i] if i in was_step else ""))
    print("  arc: climax 10-12 %.1f LU above the breakdown, span %.1f LU" %
          (sum(order_lufs[10:13]) / 3 - order_lufs[6], max(order_lufs) - min(order_lufs)))
    risers = sorted({e["start"] // BAR_ROWS for c in range(4) for e in notes_on(tl, c, names)
                     if e["ins"] == "riser" and e["up"]})
    for bar in risers:
        if (bar + 1) * BAR_ROWS >= len(tl):
            continue
        here_lufs = loudness(mix[span(bar * 16, bar * 16 + 16)])
        next_lufs = loudness(mix[span(bar * 16 + 16, bar * 16 + 32)])
        o, r = tl[bar * 16][:2]
        goal(next_lufs - here_lufs >= 1.0, "riser in order %d bar %d: the next bar %+.1f LU (at least 1)" %
             (o, r // 16, next_lufs - here_lufs))

    # ---- the climax
    kicks = [e["start"] for e in notes_on(tl, 0, names) if e["ins"] in ("kick", "kickclap")]
    kick_set = set(kicks)
    drums_low, bass_low = band_signal(mono[0], 40, 250), band_signal(mono[1], 40, 250)
    for o in range(2, 14):
        ks = [g for g in kicks if o * 64 <= g < o * 64 + 64]
        if not ks:
            continue
        hit = np.concatenate([drums_low[g * ROW : g * ROW + int(0.06 * RATE)] for g in ks])
        mask = np.ones(64 * ROW, bool)
        for g in ks:
            mask[(g - o * 64) * ROW : (g - o * 64) * ROW + int(0.12 * RATE)] = False
        between = bass_low[o * 64 * ROW : (o + 1) * 64 * ROW][mask]
        db = 10 * math.log10(np.mean(hit ** 2) / max(np.mean(between ** 2), 1e-20))
        if 10 <= o <= 12:
            goal(db >= 6, "order %d: kick %.1f dB above the bass between hits (at least 6)" % (o, db))
        else:
            print("        order %d: kick %.1f dB above the bass between hits" % (o, db))
    for o in (10, 11, 12):
        part = slice(o * 64 * ROW, (o + 1) * 64 * ROW)
        drums, lead_lufs = (loudness(np.repeat(lanes[c][part].mean(axis=1, keepdims=True), 2, axis=1))
                            for c in (0, 3))
        goal(drums >= lead_lufs - 3, "order %d: drums %.1f LUFS against the lead's %.1f (within 3 LU)" %
             (o, drums, lead_lufs))
        e = [band_energy(mono[c][span(o * 64, o * 64 + 64)], 60, 250) for c in range(4)]
        share = e[2] / sum(e)
        goal(share < 0.10, "order %d: harmony %.0f %% of 60-250 Hz (under 10 %%)" % (o, 100 * share))
    def lane_lufs(c, o, rows=(0, 64)):
        part = mono[c][span(o * 64 + rows[0], o * 64 + rows[1])]
        return loudness(np.repeat(part[:, None], 2, axis=1))

    was_over = {10: "+1.6", 11: "+1.7", 12: "+2.0"}
    was_bass = {10: "-4.6", 11: "-4.8", 12: "-2.8"}
    for o in (10, 11, 12):
        over = lane_lufs(3, o) - lane_lufs(2, o)
        goal(over >= 3, "order %d: lead %+.1f LU over the harmony channel (at least 3; was %s)" %
             (o, over, was_over[o]))
    for o in (10, 11, 12):
        gap = lane_lufs(1, o) - lane_lufs(0, o)
        goal(gap >= -3, "order %d: bass %+.1f LU against the drums (within 3; was %s)" % (o, gap, was_bass[o]))
    was_band = {10: "-22.6", 11: "-23.4", 12: "-20.9"}
    for o in (10, 11, 12):
        part = span(o * 64, o * 64 + 64)
        band = band_energy(mono[1][part], 250, 500) / band_energy(mix[part].mean(axis=1), 0, RATE)
        goal(10 * math.log10(max(band, 1e-20)) >= -20,
             "order %d: bass 250-500 Hz %.1f dB against the whole mix (at least -20; was %s)" %
             (o, 10 * math.log10(max(band, 1e-20)), was_band[o]))
    for o in (10, 11, 12):
        cell = tl[o * 64][2][2]
        chord_ins = names.get(cell[1], "?")
        held = lane_lufs(2, o, (0, 8))
        goal(bool(cell[0]) and cell[0] <= 96 and chord_ins in pitched,
             "order %d: a chord on the harmony channel from row 0 (%s, %.1f LUFS in rows 0-7; was the crash alone)" %
             (o, chord_ins if cell[0] else "nothing", held))
    harm = notes_on(tl, 2, names)
    lead = [e for e in notes_on(tl, 3, names) if e["ins"] in pitched]
    unison, near, arp_rows = 0, 0, 0
    for e in harm:
        if e["ins"] != "arp":
            continue
        cell = tl[e["start"]][2][2]
        tones = [e["note"], e["note"] + (cell[4] >> 4), e["note"] + (cell[4] & 15)]
        for g in range(e["start"], e["start"] + max(1, e["end"] - e["start"])):
            under = [l for l in lead if l["start"] <= g < max(l["end"], l["start"] + 1)]
            if not under:
                continue
            arp_rows += 1
            ln = under[0]["note"]
            unison += any(t == ln for t in tones)
            near += any(abs(t - ln) < 12 for t in tones)
    goal(unison == 0, "arpeggio rows doubling the lead's note: %d of %d" % (unison, arp_rows))
    print("        arpeggio rows with a tone within an octave of the lead: %d of %d" % (near, arp_rows))
    for c in range(4):
        events = notes_on(tl, c, names)
        for i, e in enumerate(events):
            if e["ins"] != "crash":
                continue
            nxt = events[i + 1]["start"] if i + 1 < len(events) else len(tl)
            head = mono[c][e["start"] * ROW : e["start"] * ROW + int(0.05 * RATE)]
            tail = mono[c][nxt * ROW - int(0.02 * RATE) : nxt * ROW]
            db = 10 * math.log10(max(np.mean(tail ** 2), 1e-20) / max(np.mean(head ** 2), 1e-20))
            o, r = tl[e["start"]][:2]
            if o < m["length"]:
                goal(db <= -25, "crash order %d row %d: %.1f dB when cut after %d rows (at most -25)" %
                     (o, r, db, nxt - e["start"]))
    four = []
    for o in range(m["length"]):
        bars = [all(o * 64 + b * 16 + r in kick_set for r in (0, 4, 8, 12)) for b in range(4)]
        four.append(sum(bars))
    print("  bars with four kicks, per order: " + " ".join("%d:%d" % (o, n) for o, n in enumerate(four)))
    driving = [o for o in range(m["length"]) if o in (2, 3, 4, 5, 8, 9, 10, 11, 12, 13)]
    goal(all(four[o] >= 3 for o in driving),
         "four kicks to the bar in the driving orders 2-5 and 8-13 (a fill bar may break it)")

    # ---- the writing
    p2, p3 = m["patterns"][m["orders"][2]], m["patterns"][m["orders"][3]]
    same = sum(a == b for ra, rb in zip(p2, p3) for a, b in zip(ra, rb)) / (64 * 4)
    goal(m["orders"][2] != m["orders"][3] and same < 0.9,
         "order 3 varies order 2 (patterns %d and %d, %.0f %% of cells alike)" %
         (m["orders"][2], m["orders"][3], 100 * same))
    lead_notes = [e for e in notes_on(tl, 3, names) if e["ins"] in pitched]

    def shape(seq):
        return tuple((b["note"] - a["note"], b["start"] - a["start"]) for a, b in zip(seq, seq[1:]))

    motif = shape([e for e in lead_notes if e["start"] >= 2 * 64][:4])
    where = sorted({tl[lead_notes[i]["start"]][0] for i in range(len(lead_notes) - 3)
                    if shape(lead_notes[i : i + 4]) == motif and tl[lead_notes[i]["start"]][0] < 16})
    goal(len(where) >= 3 and any(o >= 10 for o in where),
         "the theme's opening motif comes back in orders %s" % where)

    def bar_shape(o, b):
        seq = [e for e in lead_notes if o * 64 + b * 16 <= e["start"] < o * 64 + b * 16 + 16]
        return (shape(seq), tuple(e["start"] % 16 for e in seq)) if len(seq) > 1 else None

    theme_bars = {bar_shape(o, b) for o in (2, 3, 4, 5) for b in range(4)} - {None}
    repeats = sum(bar_shape(o, b) in theme_bars for o in (10, 11, 12) for b in range(4))
    goal(repeats <= 2, "climax bars that repeat a theme bar: %d of 12" % repeats)

    # ---- the line: the chord under each row is the triad on the bass's root (A harmonic minor:
    # its thirds, the major third on E) and whatever pitches the harmony channel sounds there
    third = {9: 3, 11: 3, 0: 4, 2: 3, 4: 4, 5: 4, 7: 4}
    shapes = {n: [int(round(12 * math.log2(float(r)))) for r in k.get("chord", "1").split()]
              for n, k in kinds.items() if k.get("kind") == "tone"}
    chord_at, root, harm_pcs = [], None, set()
    for g, (_, _, row) in enumerate(tl):
        b, h = row[1], row[2]
        if b[0] and b[0] <= 96:
            root = (b[0] - 1) % 12
        if h[0] and h[0] <= 96:
            n = names.get(h[1], "?")
            harm_pcs = set()
            for st in shapes.get(n, []):
                harm_pcs.add((h[0] - 1 + st) % 12)
                if h[3] == 0 and h[4]:
                    harm_pcs |= {(h[0] - 1 + st + (h[4] >> 4)) % 12, (h[0] - 1 + st + (h[4] & 15)) % 12}
        triad = set() if root is None else {root, (root + third.get(root, 3)) % 12, (root + (6 if root == 11 else 7)) % 12}
        chord_at.append(triad | harm_pcs)
    line = [e for e in lead_notes if 2 <= tl[e["start"]][0] <= 13]
    in_chord = sum((e["note"] - 1) % 12 in chord_at[e["start"]] for e in line)
    steps = [abs(b["note"] - a["note"]) for a, b in zip(line, line[1:])]
    thirds_fourths = sum(s in (3, 4, 5) for s in steps)
    opens = 0
    for o in range(2, 14):
        for bar in range(4):
            g0 = o * 64 + bar * 16
            on = [e["start"] - g0 for e in line if g0 <= e["start"] < g0 + 16]
            opens += on[:3] == [0, 3, 6]
    goal(in_chord <= 0.75 * len(line), "lead, orders 2-13: %.0f %% of %d notes are chord tones (at most 75; was 88)" %
         (100.0 * in_chord / len(line), len(line)))
    goal(thirds_fourths <= 0.45 * len(steps), "lead, orders 2-13: %.0f %% of its steps are thirds or fourths "
         "(at most 45; was 64); %.0f %% repeated notes, %.0f %% seconds, %.0f %% leaps of a sixth or more" %
         (100.0 * thirds_fourths / len(steps), 100.0 * sum(s == 0 for s in steps) / len(steps),
          100.0 * sum(s in (1, 2) for s in steps) / len(steps), 100.0 * sum(s >= 8 for s in steps) / len(steps)))
    goal(opens <= 12, "lead, orders 2-13: %d of 48 bars open with the 3-3-2 rhythm (at most 12; was 21)" % opens)

    # The hook: the theme's first two bars (order 2) carry a note held over the bar line, a repeated
    # note, a leap of a sixth or more and a note outside the chord on a beat.
    g0 = 2 * 64
    hook = [e for e in line if g0 <= e["start"] < g0 + 32]
    held = any(e["start"] < g0 + 16 < e["end"] for e in hook)
    hook_steps = [b["note"] - a["note"] for a, b in zip(hook, hook[1:])]
    leap = any(abs(s) >= 8 for s in hook_steps)
    repeated = any(s == 0 for s in hook_steps)
    outside = any(e["start"] % 4 == 0 and (e["note"] - 1) % 12 not in chord_at[e["start"]] for e in hook)
    goal(held and leap and repeated and outside,
         "the hook (order 2, bars 1-2): held over the bar line %s, a repeated note %s, a leap of a sixth "
         "or more %s, a tone outside the chord on a beat %s (was no, no, no, yes)" %
         tuple("yes" if v else "no" for v in (held, repeated, leap, outside)))

    # The climax's own idea: the commonest first half-bar among the climax bars (its intervals
    # and rhythm), how often it is stated and with how many different second halves.
    heads = {}
    for o in (10, 11, 12):
        for bar in range(4):
            g = o * 64 + bar * 16
            first = [e for e in lead_notes if g <= e["start"] < g + 8]
            second = [e for e in lead_notes if g + 8 <= e["start"] < g + 16]
            if len(first) >= 3:
                key = (shape(first), tuple(e["start"] - g for e in first))
                ending = (tuple(e["note"] - first[0]["note"] for e in second), tuple(e["start"] - g for e in second))
                heads.setdefault(key, []).append(ending)
    best = max(heads.values(), key=len) if heads else []
    goal(len(best) >= 3 and len(set(best)) >= 3,
         "the climax's one-bar idea: stated %d times in orders 10-12 with %d different endings "
         "(at least 3 and 3; was 2 and 2)" % (len(best), len(set(best))))

    # Pads voiced open: two chord tones a third apart below C4 beat against each other.
    close = {}
    for c in range(4):
        for e in notes_on(tl, c, names):
            tones = sorted(e["note"] + st for st in shapes.get(e["ins"], [0]))
            if any(b - a in (3, 4) and a < 49 for a, b in zip(tones, tones[1:])):
                close[e["ins"]] = close.get(e["ins"], 0) + 1
    goal(not close, "chords with a close third below C4: %s (was padmin and padmaj in octave 3)" %
         (", ".join("%s %d" % kv for kv in sorted(close.items())) or "none"))
    print("%d goal(s) missed" % len(fails))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
