#!/usr/bin/env bash
# The Linux intro's debug read-out as a reference for the page's: the intro in its 640 x 480
# window on a private Xvfb, answered No from the keyboard; once the tunnel shows and the first
# beat's flash has faded, a screenshot, then F1 tapped once and a screenshot with the read-out,
# then F1 again and a screenshot without it.
#
#   desktop_readout.sh INTRO BEFORE.ppm AFTER.ppm GONE.ppm
source "$(dirname "$0")/../e2e/lib.sh"
intro=$1 before=$2 after=$3 gone=$4
qv_display
qv_start "$intro"
qv_answer "$QV_CAPTION" Escape
win=$(qv_window) || exit 1
qv_wait_geometry "$win" "* * 640 480"
qv_await "$win" show 60
# The first beat's flash comes with the first frame of the show and lifts the whole picture
# for about 0.9 s: the pictures come once it has faded.
qv_await "$win" unlifted 20
qv_await "$win" debug-off 10
qv_shot "$win" "$before"
qv_press F1
qv_await "$win" debug-on 10
qv_shot "$win" "$after"
qv_press F1
qv_await "$win" debug-off 10
qv_shot "$win" "$gone"
