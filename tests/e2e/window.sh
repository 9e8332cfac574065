#!/usr/bin/env bash
# No at the start question: a 640 x 480 window with the caption, centred on the screen;
# minimising stops nothing that matters (Escape still ends it), and Escape ends with 27.
source "$(dirname "$0")/lib.sh"
quorvex=$1
qv_display

qv_start "$quorvex"
qv_answer "$QV_CAPTION" Escape
win=$(qv_window) || exit 1
[ "$(xdotool getwindowname "$win")" = "$QV_CAPTION" ] || fail "title is '$(xdotool getwindowname "$win")'"
# (1920 - 640) / 2 = 640, (1080 - 480) / 2 = 300
qv_wait_geometry "$win" "640 300 640 480"
kill -0 "$QV_PID" 2>/dev/null || fail "the intro ended by itself"

# Minimised: no frames, but the hot keys still act.
xdotool windowunmap --sync "$win"
sleep 0.5
kill -0 "$QV_PID" 2>/dev/null || fail "the intro ended while minimised"
xdotool windowmap --sync "$win"
xdotool windowfocus --sync "$win" 2>/dev/null
sleep 0.5
qv_press Escape
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "Escape ended with $QV_CODE, expected 27 (the last key's code)"
echo "window: ok"
