#!/usr/bin/env bash
# How long the intro takes to end: from the Escape key going down (or the window manager's
# close request) to the process being gone, with the music playing through a private
# PulseAudio server (stopping the sound and the mixing thread, closing the device and the
# window are all part of it). Each way is timed RUNS times; prints the median and the worst.
#
#   bench/exit_time.sh [RUNS]     (environment: BUILD=build)
#
# Not part of ./test.sh: the figure is the machine's.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
RUNS=${1:-5}
cmake -S . -B "$BUILD" -DQV_FLAVOUR=full >/dev/null
cmake --build "$BUILD" -j2 --target quorvex qv_xprobe >/dev/null
xprobe=$PWD/$BUILD/tests/e2e/qv_xprobe
# The end-to-end helpers check each step themselves and expect commands that may fail.
set +e +o pipefail
source tests/e2e/lib.sh
source tests/e2e/pulse.sh
trap 'qv_pulse_stop; qv_cleanup' EXIT
qv_display
qv_pulse_start || fail "no sound server"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
now_ms() { echo $(($(date +%s%N) / 1000000)); }
declare -A times
for way in escape close; do
    times[$way]=""
    for _ in $(seq 1 "$RUNS"); do
        qv_start "$PWD/$BUILD/shell/quorvex" SDL_AUDIODRIVER=pulseaudio
        qv_answer "$QV_CAPTION" Escape
        win=$(qv_window)
        sleep 5  # the music has started
        pactl list short sink-inputs | grep -q . || fail "nothing plays on the server"
        xdotool windowfocus --sync "$win" 2>/dev/null
        t0=$(now_ms)
        if [ $way = escape ]; then xdotool keydown Escape; else "$xprobe" close "$win"; fi
        # Waited on directly, not polled: the moment the process is gone is the figure.
        # (The wrapper of qv_start kills an intro that never ends after 300 s.)
        wait "$QV_PID"
        code=$?
        t1=$(now_ms)
        [ "$code" = 137 ] && fail "the intro did not end"
        [ $way = escape ] && xdotool keyup Escape
        pactl list short sink-inputs | grep -q . && fail "the sound still plays after the end"
        times[$way]+="$((t1 - t0)) "
    done
done
echo "load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
for way in escape close; do
    echo "${times[$way]}" | tr ' ' '\n' | grep . | sort -n | awk -v way="$way" '
        { v[NR] = $1 } END { printf "%-7s ends in: median %d ms, worst %d ms (%d runs)\n", way, v[int((NR + 1) / 2)], v[NR], NR }'
done
