#!/usr/bin/env bash
# Closing the window ends the intro with 0: through the close box (WM_DELETE_WINDOW, as a
# window manager sends it) and through Alt+F4.
source "$(dirname "$0")/lib.sh"
quorvex=$1
xprobe=$2
qv_display

qv_start "$quorvex"
qv_answer "$QV_CAPTION" Escape
win=$(qv_window) || exit 1
# The intro is in its loop once it has drawn a frame: the request is taken there.
qv_await "$win" drawn 30
"$xprobe" close "$win" || fail "could not send the close request"
qv_wait_exit
[ "$QV_CODE" = 0 ] || fail "closing ended with $QV_CODE, expected 0"

qv_start "$quorvex"
qv_answer "$QV_CAPTION" Escape
win=$(qv_window) || exit 1
qv_await "$win" drawn 30
# A quick tap of F4 with Alt held.
qv_press alt+F4
qv_wait_exit
[ "$QV_CODE" = 0 ] || fail "Alt+F4 ended with $QV_CODE, expected 0"
echo "close: ok"
