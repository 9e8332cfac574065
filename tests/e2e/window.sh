#!/usr/bin/env bash
# No at the start question: a 640 x 480 window with the caption, centred on the screen.
# Minimised by a window manager (twm, asked as a taskbar asks it): no frame is drawn while
# the music plays on, the hot keys still act (F1 tapped while minimised shows the debug
# read-out once the window is back), frames are drawn again after the restore, and Escape
# tapped while minimised ends the intro with 27.
#
#   window.sh TEST_BUILD
#
# The test build is the intro with its test hooks: with QV_REPORT_ROWS it writes "row drawn
# <monotonic ns> <order> <row>" to standard error for every row the show takes, once the
# frame showing it is on the screen. While frames are drawn such a line comes with each row
# of the music, every 120 ms; a frame that is not drawn reports nothing.
source "$(dirname "$0")/lib.sh"
quorvex=$1
qv_display

qv_start "$quorvex" QV_REPORT_ROWS=1
qv_answer "$QV_CAPTION" Escape
win=$(qv_window) || exit 1
[ "$(xdotool getwindowname "$win")" = "$QV_CAPTION" ] || fail "title is '$(xdotool getwindowname "$win")'"
# (1920 - 640) / 2 = 640, (1080 - 480) / 2 = 300
qv_wait_geometry "$win" "640 300 640 480"
qv_await "$win" show 60
qv_await "$win" debug-off 10

# The window manager comes now (it frames the window and so moves it) and takes the window.
qv_window_manager twm
state() { xprop -id "$win" WM_STATE 2>/dev/null | awk '/window state:/{print $3}'; }
wait_state() {
    local end=$((SECONDS + 20))
    until [ "$(state)" = "$1" ]; do
        [ $SECONDS -lt $end ] || fail "the window manager did not make the window $1 within 20 s (state: '$(state)')"
        sleep 0.05
    done
}
wait_state Normal

now() { "$QV_PYTHON" -c 'import time; print(time.monotonic_ns())'; }
# rows_between FROM TO: how many rows were reported drawn between two monotonic times (ns).
rows_between() {
    awk -v from="$1" -v to="$2" '$1 == "row" && $2 == "drawn" && $3 > from && $3 < to {n++} END {print n + 0}' \
        "$QV_WORK/stderr"
}
rows_after() { rows_between "$1" 9999999999999999999; }
# wait_rows NS COUNT SECONDS: waits until COUNT rows are reported drawn after NS.
wait_rows() {
    local end=$((SECONDS + $3))
    until [ "$(rows_after "$1")" -ge "$2" ]; do
        [ $SECONDS -lt $end ] || fail "$4: $(rows_after "$1") row(s) drawn in $3 s, expected $2; $(qv_seen)"
        sleep 0.1
    done
}

# Frames are being drawn: rows follow one another (this also sees the show keep up with them).
wait_rows "$(now)" 3 20 "before minimising"

xdotool windowminimize --sync "$win"
wait_state Iconic
iconified=$(now)
# A window off the screen cannot hold the keyboard focus on X: keys tapped while minimised are
# sent to the window itself. While minimised: F1, then the frames are watched for 8 s. Every row of the music would be
# reported while frames are drawn; a show that falls behind skips rows, but a new pattern
# (every 7.7 s) it reports however few frames it draws.
xdotool key --window "$win" F1
sleep 8  # the span watched
restored=$(now)
# Half a second for the intro to take the minimise: a frame in progress may still end.
drawn=$(rows_between $((iconified + 500000000)) "$restored")
[ "$drawn" = 0 ] || fail "$drawn row(s) drawn while the window was minimised"
kill -0 "$QV_PID" 2>/dev/null || fail "the intro ended while minimised"

xdotool windowmap --sync "$win"
wait_state Normal
# Frames again: the show catches up with the music at the next pattern (7.7 s at most) and
# reports rows again; the picture shows what F1 did while the window was away.
wait_rows "$restored" 3 30 "after the restore"
qv_look "$win" debug-on 10 ||
    fail "F1 tapped while minimised: no debug read-out after the restore (the key was not taken); last picture: $QV_MEASURES ($QV_WORK/not-debug-on.png)"

xdotool windowminimize --sync "$win"
wait_state Iconic
xdotool key --window "$win" Escape
qv_ended 30 || fail "Escape tapped while minimised: the intro still runs 30 s later; $(qv_seen)"
[ "$QV_CODE" = 27 ] || fail "Escape ended with $QV_CODE, expected 27"
echo "window: ok"
