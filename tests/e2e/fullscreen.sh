#!/usr/bin/env bash
# Yes at the start question (under a window manager): the window covers the whole screen, the
# window manager holds it full screen and the cursor is hidden. Space twice goes to a window
# of 640 x 480 with the cursor shown, and back to full screen; Escape then ends with 27.
# Without a window manager, Yes still gives a window that covers the screen.
source "$(dirname "$0")/lib.sh"
quorvex=$1
xprobe=$2
qv_display wm

# cursor shown|hidden: waits up to 10 s for the pointer's image to be the intro's cursor
# state (the pointer stands over the intro's window).
cursor() {
    local opaque end=$((SECONDS + 10))
    while :; do
        opaque=$("$xprobe" cursor) || fail "could not read the cursor"
        case "$1:$opaque" in hidden:0) return 0 ;; shown:[1-9]*) return 0 ;; esac
        [ $SECONDS -lt $end ] || fail "the cursor is not $1 ($opaque opaque pixels): $2"
        sleep 0.1
    done
}

qv_start "$quorvex"
qv_answer "$QV_CAPTION" Return
win=$(qv_window) || exit 1
qv_wait_geometry "$win" "0 0 1920 1080"
qv_wait_fullscreen "$win"
cursor hidden "the cursor is visible in full screen"

qv_press space
win=$(qv_window "$win") || exit 1
qv_wait_geometry "$win" "* * 640 480"
xdotool mousemove --sync 960 540
cursor shown "the cursor is still hidden in the window"

qv_press space
win=$(qv_window "$win") || exit 1
qv_wait_geometry "$win" "0 0 1920 1080"
qv_wait_fullscreen "$win"
cursor hidden "the cursor is visible in full screen again"

qv_press space
win=$(qv_window "$win") || exit 1
qv_wait_geometry "$win" "* * 640 480"
qv_press Escape
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "Escape ended with $QV_CODE, expected 27"

qv_display
qv_start "$quorvex"
qv_answer "$QV_CAPTION" Return
win=$(qv_window) || exit 1
qv_wait_geometry "$win" "0 0 1920 1080"
qv_press Escape
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "Escape without a window manager ended with $QV_CODE, expected 27"
echo "fullscreen: ok"
