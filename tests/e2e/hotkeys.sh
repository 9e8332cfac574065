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

qv_start "$quorvex"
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

# The show switches the letterbox on by itself two patterns into the music (about 15 s),
# and not again for the next two minutes, so from there on only F4 can take it away and
# bring it back. Waiting for it also keeps these checks clear of that switch. Below about
# 8 frames a second (both cores busy with other work) the cue sheet skips the rows it cannot
# follow, and with them that switch, until the next pass of the song: then the letterbox
# group is still off, and F4 brings it on (the cue sheet is not what this test checks).
# The song goes back to its start after 123 s and switches the letterbox on again some 15 s
# later: a press of F4 must not meet that switch, so the wait for the first one ends 60 s after
# the music was seen, long before the second. Before F4 is pressed the letterbox must be seen
# off: a picture that is neither on nor off is a fault of the picture, not a skipped cue.
wait=$((musicSeen + 60 - SECONDS))
[ "$wait" -ge 1 ] || wait=1
if ! qv_look "$win" letterbox-on "$wait"; then
    qv_await "$win" letterbox-off 5
    echo "note: the show did not switch the letterbox on within 60 s of the music (a slow display skips cues); F4 brings it" >&2
    qv_toggle "$win" F4 letterbox-on
fi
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
