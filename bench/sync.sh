#!/usr/bin/env bash
# Sync: how late the picture is against the sound that reaches a real sound server. Starts a
# private PulseAudio with a null sink and records its monitor with arrival times, runs the
# intro's test build (which reports each row the cue sheet takes once the frame showing it is
# on the screen) in a 640 x 480 window under a private Xvfb, then holds every row's report
# against the moment the sink played the row's first frame, found by aligning the recording
# with xmrender's render of the tune.
#
#   bench/sync.sh [SECONDS] [load]     (environment: BUILD=build)
#
# With "load", stress-ng keeps both cores busy meanwhile. Prints the music start's delay and
# the median and worst delay over all rows, then the first beat (bench/first_beat.py): the
# order-0 flash against the moment the sink played the tune's first frame, and the flash at
# order 2. Not part of ./test.sh: the figure is the machine's.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
MEASURE=${1:-40}
LOAD=${2:-}
cmake -S . -B "$BUILD" -DQV_FLAVOUR=full >/dev/null
cmake --build "$BUILD" -j2 --target quorvex_faults xmrender qv_output_sizes >/dev/null
work=$(mktemp -d)
# The end-to-end helpers check each step themselves and expect commands that may fail.
set +e +o pipefail
source tests/e2e/lib.sh
source tests/e2e/pulse.sh
trap 'qv_pulse_stop; qv_cleanup' EXIT
qv_display
qv_pulse_start || fail "no sound server"
qv_record_start "$work/recording.raw" "$work/arrivals" || fail "no recorder"
if [ "$LOAD" = load ]; then
    stress-ng --cpu 2 --timeout $((MEASURE + 30))s >/dev/null 2>&1 &
    QV_PIDS+=("$!")
fi
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
qv_start "$PWD/$BUILD/shell/quorvex_faults" SDL_AUDIODRIVER=pulseaudio QV_REPORT_ROWS=1
qv_answer "$QV_CAPTION" Escape
qv_window >/dev/null
sleep $((MEASURE + 3))
qv_press Escape
qv_wait_exit
sleep 0.5
qv_record_stop
grep -q 'row drawn' "$QV_WORK/stderr" || fail "the intro reported no row: $(head -5 "$QV_WORK/stderr")"

"$BUILD/tools/xmrender/xmrender" --seconds $((MEASURE + 10)) resources/quorvex.xm "$work/render.wav" >/dev/null ||
    fail "xmrender failed"
echo "sync over ${MEASURE} s of music${LOAD:+, both cores loaded}; load average before: $load_before"
python3 tests/e2e/server_sound.py sync "$work/recording.raw" "$work/arrivals" "$work/render.wav" \
    "$QV_WORK/stderr" resources/quorvex.xm
python3 bench/first_beat.py "$work/recording.raw" "$work/arrivals" "$work/render.wav" "$QV_WORK/stderr"
python3 tests/e2e/server_sound.py check "$work/recording.raw" "$work/render.wav" 0 | head -20
[ -n "${KEEP:-}" ] && echo "kept: $work $QV_WORK" || rm -rf "$work"
