#!/usr/bin/env bash
# The hot keys that change the picture, pressed as a person would in one run of the intro in
# its 640 x 480 window: F3 takes the scanline filter away and brings it back, F1 shows and
# hides the debug read-out in the top-right corner, F4 takes away the letterbox that the show
# has switched on by itself and brings it back, F2 turns the picture into outlines, which stay
# through Space to full screen and back, and F2 again fills it. Every key is a quick tap.
# Each press is checked against the state just before it, so a key that does nothing fails.
# The frame rate here can be a few frames a second: every check waits for its picture, within
# a bound, instead of sleeping for a fixed time.
source "$(dirname "$0")/lib.sh"
quorvex=$1
qv_display

# The test build: with QV_REPORT_ROWS it reports each row of the music the show has taken, as
# "row drawn <monotonic ns> <order> <row>" on standard error.
qv_start "$quorvex" QV_REPORT_ROWS=1
qv_answer "$QV_CAPTION" Escape
win=$(qv_window) || exit 1
qv_wait_geometry "$win" "* * 640 480"

# The music starts 3 s after the window: the boot screen gives way to the dark tunnel.
qv_await "$win" show 60
musicSeen=$SECONDS

# The scanline filter is on from the start: even rows at half the odd ones.
qv_await "$win" filter-on 10
qv_toggle "$win" F3 filter-off
qv_toggle "$win" F3 filter-on

qv_await "$win" debug-off 10
qv_toggle "$win" F1 debug-on
qv_toggle "$win" F1 debug-off

# The show switches the letterbox on by itself from order 2, two patterns into the music
# (about 15 s), and not again for the next 107 s, so from there on only F4 can take it away
# and bring it back. It must be seen: a show that reaches order 2 and shows no letterbox fails
# here. A show that falls behind the music (a busy machine, a frame over 120 ms) may draw no
# frame in order 2's first row: its first frame in order 2 or later sets the scene all the
# same. The rows reported tell when the show got there; meanwhile no screenshot is judged,
# which would take the processor from the show.
reached_order2() { awk '$1 == "row" && $2 == "drawn" && $4 >= 2 {n++} END {print n + 0}' "$QV_WORK/stderr"; }
end=$((musicSeen + 170))
until [ "$(reached_order2)" -ge 1 ]; do
    kill -0 "$QV_PID" 2>/dev/null || fail "the intro ended while waiting for order 2"
    [ $SECONDS -lt $end ] ||
        fail "the show drew no frame in order 2 or later within 170 s of the music; $(tail -n 3 "$QV_WORK/stderr" | tr '\n' ' ')"
    sleep 0.2
done
qv_look "$win" letterbox-on 20 ||
    fail "the show reached order 2, whose cues switch the letterbox on, and no letterbox came within 20 s; last picture: $QV_MEASURES ($QV_WORK/not-letterbox-on.png)"
qv_toggle "$win" F4 letterbox-off
qv_toggle "$win" F4 letterbox-on

# Over the letterbox, outlines are easy to tell: the bars let the tunnel's background through
# and the logo's lettering is gone.
qv_toggle "$win" F2 wireframe
# Space twice re-creates the display (full screen, then a window again): the new context must
# still draw outlines, as the show believes, and F2 must bring the filled picture back.
qv_press space
full=$(qv_window "$win") || exit 1
qv_press space
win=$(qv_window "$full") || exit 1
qv_wait_geometry "$win" "* * 640 480"
qv_await "$win" wireframe 20
qv_toggle "$win" F2 letterbox-on

qv_press Escape
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "Escape ended with $QV_CODE, expected 27"
echo "hotkeys: ok"
