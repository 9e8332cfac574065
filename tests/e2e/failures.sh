#!/usr/bin/env bash
# Failures of the display, forced in the test build: the box appears with its caption, says
# its text, and the intro ends when it is answered. And a start without a window system.
source "$(dirname "$0")/lib.sh"
faults=$1
quorvex=$2
qv_display

# answer N CAPTION KEY: answers the N-th box of this run. The test build names each box on
# standard error before showing it; counting them tells a new box from the one just
# answered, which may come back with the same window id.
answer() {
    local end=$((SECONDS + 60))
    until [ "$(grep -c '^message box: ' "$QV_WORK/stderr")" -ge "$1" ]; do
        [ $SECONDS -lt $end ] || fail "box $1 ('$2') was not announced within 60 s; $(qv_seen)"
        sleep 0.1
    done
    qv_answer "$2" "$3" "$QV_WORK/stderr" "$1"
}

expect_said() {
    grep -qxF "message box: $1" "$QV_WORK/stderr" || fail "no box said '$1'; got: $(cat "$QV_WORK/stderr")"
}

# A window that cannot be created: one warning, then the end with 0.
qv_start "$faults" QV_FAULT=window
answer 1 "$QV_CAPTION" Escape
answer 2 ERROR Return
qv_wait_exit
[ "$QV_CODE" = 0 ] || fail "ended with $QV_CODE after the failed window"
expect_said "ERROR: Window creation FAIL"

# The full-screen mode refused: the offer of a window, No, and the last word.
qv_start "$faults" QV_FAULT=mode
answer 1 "$QV_CAPTION" Return
answer 2 ERROR Escape
answer 3 ERROR Return
qv_wait_exit
[ "$QV_CODE" = 0 ] || fail "ended with $QV_CODE after the refused mode"
expect_said "ERROR: your video card sucks."
expect_said "ERROR: the cake is a lie"

# The same, but Yes: a window of the whole screen at its top-left corner.
qv_start "$faults" QV_FAULT=mode
answer 1 "$QV_CAPTION" Return
answer 2 ERROR Return
win=$(qv_window) || exit 1
qv_wait_geometry "$win" "0 0 1920 1080"
qv_press Escape
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "Escape ended with $QV_CODE"

# A failure while shutting down is reported, and the shut-down goes on to the end.
qv_start "$faults" QV_FAULT=destroy-window
answer 1 "$QV_CAPTION" Escape
win=$(qv_window) || exit 1
qv_await "$win" drawn 30
qv_press Escape
answer 2 "SHUTDOWN ERROR" Return
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "ended with $QV_CODE after the shut-down report"
expect_said "SHUTDOWN ERROR: Could Not Release hWnd."

# No window system at all: one line that says so and why, a non-zero exit, and no sound or
# show going on unseen.
QV_WORK=$(mktemp -d)
env -u WAYLAND_DISPLAY DISPLAY= SDL_AUDIODRIVER=dummy timeout -s KILL 20 "$quorvex" 2>"$QV_WORK/stderr"
code=$?
[ "$code" = 1 ] || fail "without a window system the intro ended with $code, expected 1"
[ "$(wc -l <"$QV_WORK/stderr")" = 1 ] || fail "expected one line without a window system, got: $(cat "$QV_WORK/stderr")"
grep -q "cannot open a window: .*DISPLAY" "$QV_WORK/stderr" || fail "the line does not say why: $(cat "$QV_WORK/stderr")"

# A video driver that shows nothing is never taken, even when asked for: the question is a
# real box and the window a real window.
qv_start "$quorvex" SDL_VIDEODRIVER=offscreen
qv_answer "$QV_CAPTION" Escape
win=$(qv_window) || exit 1
qv_press Escape
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "Escape ended with $QV_CODE under SDL_VIDEODRIVER=offscreen"

# The shipped program ignores the fault switch.
qv_start "$quorvex" QV_FAULT=window,register,memory
qv_answer "$QV_CAPTION" Escape
win=$(qv_window) || exit 1
qv_wait_geometry "$win" "640 300 640 480"
qv_press Escape
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "the shipped program ended with $QV_CODE"
echo "failures: ok"
