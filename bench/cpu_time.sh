#!/usr/bin/env bash
# Processor time the intro takes while it runs, as a person leaves it running: on a private
# Xvfb (1920 x 1080) windowed at 640 x 480 and full screen (under evilwm, so that full screen
# covers the screen), and windowed but minimised (under twm, which iconifies a window), each for MEASURE seconds from 4 s after the window appeared.
# Prints per run the processor time (user + system, from /proc/PID/stat) as a share of one
# core and the frames drawn a second, for the program as it ships (paced to the display)
# and with QV_UNPACED=1 (presents without waiting, as the frame-rate benchmarks run it).
# QUORVEX_BEFORE names another build of the program to measure beside it (an older one, run
# as it is).
#
#   bench/cpu_time.sh      (environment: MEASURE=20 RUNS=1 MODES="window full minimised"
#                           BUILD=build-bench, QUORVEX=path, QUORVEX_BEFORE=path)
#
# Not part of ./test.sh: the figures depend on the machine and on what else it is doing.
# Xvfb has no vertical blank, so the paced program paces itself here (60 frames a second).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-bench}
MEASURE=${MEASURE:-20}
RUNS=${RUNS:-1}
MODES=${MODES:-window full minimised}
if [ -z "${QUORVEX:-}" ]; then
    cmake -S . -B "$BUILD" -DQV_FLAVOUR=full >/dev/null
    cmake --build "$BUILD" -j2 --target quorvex >/dev/null
    QUORVEX=$PWD/$BUILD/shell/quorvex
fi
# The end-to-end helpers check each step themselves and expect commands that may fail.
set +e +o pipefail
source tests/e2e/lib.sh
ticks=$(getconf CLK_TCK)

# cpu_ticks PID: user + system time of the process so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# measure LABEL PROGRAM MODE [env...]: one run; prints one line.
measure() {
    local label=$1 program=$2 mode=$3 answer=Escape pid window before after start end
    shift 3
    [ "$mode" = full ] && answer=Return
    qv_start "$program" QV_FRAME_STATS=1 "$@"
    qv_answer "$QV_CAPTION" "$answer"
    window=$(qv_window) || exit 1
    # Past the boot screen: the music and the show are under way.
    sleep 4
    pid=$(pgrep -P "$QV_PID" | head -n 1)
    [ "$mode" = minimised ] && xdotool windowminimize --sync "$window" 2>/dev/null
    before=$(cpu_ticks "$pid")
    start=$(date +%s.%N)
    sleep "$MEASURE"
    after=$(cpu_ticks "$pid")
    end=$(date +%s.%N)
    [ "$mode" = minimised ] && xdotool windowmap --sync "$window" 2>/dev/null
    qv_press Escape
    qv_wait_exit
    local frames
    frames=$(grep -o 'frames=[0-9]*' "$QV_WORK/stderr" | cut -d= -f2 | paste -sd+ | bc)
    printf "  %-10s %-9s processor %5.1f %% of a core   (%s frames in all, load %s)\n" "$label" "$mode" \
        "$(echo "100 * ($after - $before) / $ticks / ($end - $start)" | bc -l)" "${frames:-0}" \
        "$(cut -d' ' -f1 /proc/loadavg)"
}

echo "cpu_time: $MEASURE s per run, from 4 s after the window appeared; $(nproc) cores; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for mode in $MODES; do
    # A display of its own for each mode, with the window manager the mode needs.
    if [ "$mode" = minimised ]; then qv_display twm; else qv_display wm; fi
    for run in $(seq "$RUNS"); do
        [ -n "${QUORVEX_BEFORE:-}" ] && measure before "$QUORVEX_BEFORE" "$mode"
        measure unpaced "$QUORVEX" "$mode" QV_UNPACED=1
        measure paced "$QUORVEX" "$mode"
    done
done
