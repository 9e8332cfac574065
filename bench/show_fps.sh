#!/usr/bin/env bash
# Frame rate of the show as a person sees it: runs the intro on a private Xvfb (1920 x 1080,
# 24-bit, with evilwm so that full screen really covers the screen), windowed at 640 x 480 and
# full screen at 1920 x 1080, each for MEASURE seconds from the music start, and prints per
# scene the frames per second (median and 5th percentile) and the worst frame time, plus the
# time from start to the first frame and the steps it took (video: the window system reached;
# window: the window made, with the GL library; context; shown: the window on the screen; gl:
# the GL state and atlases; first frame: the first frame drawn and swapped). The figures are
# the program's own: the statistics line that QV_FRAME_STATS=1 makes it write at exit.
#
#   bench/show_fps.sh      (environment: MEASURE=60 RUNS=1 MODES="window full" BUILD=build-bench,
#                           QUORVEX=path to run another build of the program)
#
# Not part of ./test.sh: the figures depend on the machine and on what else it is doing.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-bench}
MEASURE=${MEASURE:-60}
RUNS=${RUNS:-1}
MODES=${MODES:-window full}
if [ -z "${QUORVEX:-}" ]; then
    cmake -S . -B "$BUILD" -DQV_FLAVOUR=full >/dev/null
    cmake --build "$BUILD" -j2 --target quorvex >/dev/null
    QUORVEX=$PWD/$BUILD/shell/quorvex
fi
# The end-to-end helpers check each step themselves and expect commands that may fail.
set +e +o pipefail
source tests/e2e/lib.sh
qv_display wm

# run_mode window|full: one run; prints the program's statistics line.
run_mode() {
    local answer=Escape
    [ "$1" = full ] && answer=Return
    # Every frame the machine can draw, not only those the display shows.
    qv_start "$QUORVEX" QV_FRAME_STATS=1 QV_UNPACED=1
    qv_answer "$QV_CAPTION" "$answer"
    qv_window >/dev/null
    # The boot screen lasts three seconds, then the music and the show begin.
    sleep $((MEASURE + 3))
    qv_press Escape
    qv_wait_exit
    grep '^frame stats:' "$QV_WORK/stderr" || fail "no statistics line (exit $QV_CODE)"
}

# report LINE: one row per scene: frames, median and 5th-percentile fps, worst frame.
report() {
    awk -v line="$1" 'BEGIN {
        n = split(line, part, " [|] ")
        match(part[1], /size=[0-9x]+/); size = substr(part[1], RSTART + 5, RLENGTH - 5)
        match(part[1], /first_frame_ms=[0-9.-]+/); first = substr(part[1], RSTART + 15, RLENGTH - 15)
        printf "%-9s start to first frame %7.1f ms\n", size, first
        # Where the start went: each step up to the first frame, question excluded.
        split("video window context shown gl", step, " ")
        steps = ""; before = 0
        for (k = 1; k <= 5; k++) {
            if (!match(part[1], step[k] "_ms=[0-9.]+")) continue
            at = substr(part[1], RSTART + length(step[k]) + 4, RLENGTH - length(step[k]) - 4)
            steps = steps sprintf(" %s %.1f,", step[k], at - before); before = at
        }
        if (steps != "") printf "  start steps (ms):%s first frame %.1f\n", steps, first - before
        printf "  %-10s %7s %11s %11s %10s\n", "scene", "frames", "median fps", "5% fps", "worst ms"
        for (i = 2; i <= n; i++) {
            split(part[i], f, " ")
            for (j = 2; j in f; j++) { split(f[j], kv, "="); v[kv[1]] = kv[2] }
            printf "  %-10s %7d %11.1f %11.1f %10.1f\n", f[1], v["frames"],
                1000 / v["median_ms"], 1000 / v["p95_ms"], v["worst_ms"]
        }
    }'
}

echo "show_fps: $MEASURE s from the music start per run; $(nproc) cores; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for mode in $MODES; do
    for run in $(seq "$RUNS"); do
        line=$(run_mode "$mode") || exit 1
        echo "[$mode, run $run, load $(cut -d' ' -f1-3 /proc/loadavg)]"
        report "$line"
    done
done
