#!/usr/bin/env bash
# Starts the intro again and again with both cores kept busy, and counts the starts that go as
# a person expects. Each step is done once, as a person would; a start fails at its first step
# that does not show within its bound.
#
#   tests/e2e/stress.sh N [PROGRAM]
#
# N starts in a window (no window manager): the question box appears, No by a tap of Escape,
# the 640 x 480 window appears, the show starts, a tap of F1 brings the debug read-out, a tap
# of Escape ends the intro with 27. Then N / 2 starts (at least one) in full screen under a
# window manager: Yes by a tap of Return, the window covers the screen, a tap of Escape ends it
# with 27. PROGRAM is the intro (build/shell/quorvex by default). The counts, and how long the
# intro took to end after the Escape tap, are printed at the end; the exit status is 0 only
# when every start passed.
source "$(dirname "$0")/lib.sh"
runs=${1:?usage: stress.sh N [PROGRAM]}
quorvex=${2:-$QV_E2E_DIR/../../build/shell/quorvex}
[ -x "$quorvex" ] || fail "no intro at $quorvex (build it first)"
fullRuns=$((runs / 2))
[ "$fullRuns" -ge 1 ] || fullRuns=1

# The load: two CPU workers, one per core, for as long as this script runs.
# Its own process group, so that its workers go with it.
command -v stress-ng >/dev/null || fail "stress-ng is not installed"
setsid stress-ng --cpu 2 --quiet >/dev/null 2>&1 &
loadGroup=$!
trap 'kill -TERM -- -$loadGroup 2>/dev/null; qv_cleanup' EXIT

exits=$(mktemp)

# tap_escape_and_time: taps Escape on the intro's window and waits for the end; adds the
# seconds from the tap to the end to the list.
tap_escape_and_time() {
    local start
    qv_focus
    start=$(date +%s.%N)
    xdotool key Escape
    qv_wait_exit 30
    echo "$(date +%s.%N) - $start" | bc >>"$exits"
    [ "$QV_CODE" = 27 ] || fail "Escape ended with $QV_CODE, expected 27"
}

windowed_start() {
    local win
    qv_start "$quorvex"
    qv_answer "$QV_CAPTION" Escape
    win=$(qv_window) || exit 1
    qv_wait_geometry "$win" "* * 640 480"
    qv_await "$win" show 60
    qv_toggle "$win" F1 debug-on
    tap_escape_and_time
}

fullscreen_start() {
    local win
    qv_start "$quorvex"
    qv_answer "$QV_CAPTION" Return
    win=$(qv_window) || exit 1
    qv_wait_geometry "$win" "0 0 1920 1080"
    tap_escape_and_time
}

# run KIND I: one start in a subshell, so that a failing step ends that start alone; the
# subshell cleans up its own intro only.
run() {
    (
        QV_PIDS=()
        trap qv_cleanup EXIT
        "$1_start"
    ) >"$QV_WORK_LOG" 2>&1
}

QV_WORK_LOG=$(mktemp)
count() {
    local kind=$1 n=$2 i passed=0
    for i in $(seq 1 "$n"); do
        if run "$kind"; then
            passed=$((passed + 1))
        else
            echo "$kind start $i failed: $(grep -v XGetInputFocus "$QV_WORK_LOG" | tail -n 3 | tr '\n' ' ')"
        fi
    done
    echo "$kind: $passed of $n starts passed"
    [ "$passed" = "$n" ]
}

status=0
qv_display
count windowed "$runs" || status=1
qv_display wm
count fullscreen "$fullRuns" || status=1

if [ -s "$exits" ]; then
    sort -n "$exits" | awk '{t[NR] = $1} $1 > 1 {late++}
        END {printf "Escape tap to exit: median %.2f s, longest %.2f s, %d of %d over 1 s\n",
             t[int((NR + 1) / 2)], t[NR], late, NR}'
fi
exit $status
