#!/usr/bin/env bash
# The Windows program under Wine, on a private Xvfb, driven as a person would:
#   - the start question appears with the intro's caption and takes No from the keyboard;
#   - a window with that caption comes up whose client area (the GL surface) is 640 x 480,
#     with the program's icon (the 32-pixel picture of resources/icon.ico);
#   - its boot screen has the pixels of the Linux program's boot screen: frame, label, boot
#     text and cursor in the same places (the noise bands behind them are random);
#   - the music reaches a PulseAudio null sink through Wine's own driver and is the tune as
#     xmrender renders it, with none of the program's own faults (a stale lap of the ring, a
#     jump by one); Wine's own underruns are reported (sound_match.py);
#   - Escape ends the program with 27;
#   - a second run ends with 0 when Alt+F4 closes its window.
#
#   e2e.sh QUORVEX.exe LINUX_QUORVEX XMRENDER MODULE
#
# Uses the Wine prefix in WINEPREFIX when there is one (test.sh makes it), else makes its
# own. Every wait is bounded; a key is sent once, after its target has the focus, so a lost
# key fails the test rather than being sent again.
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/../e2e/pulse.sh"
source "$(dirname "$0")/../../scripts/wine.sh"
exe=$1
linux=$2
xmrender=$3
module=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/qv-wine-e2e.XXXXXX)

own_prefix=0
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX/drive_c" ]; then
    qv_wine_prefix || fail "no Wine prefix"
    own_prefix=1
fi
finish() {
    qv_pulse_stop
    qv_cleanup
    [ $own_prefix = 1 ] && qv_wine_stop
    rm -rf "$work"
}
trap finish EXIT

qv_display

# A private sound server with a null sink; its monitor is recorded from before anything plays.
qv_pulse_start || fail "the sound server did not start"
qv_record_start "$work/sink.raw" "$work/arrivals" || fail "the recorder did not start"


# shot_boot WINDOW FILE: screenshots of WINDOW, one after the other, until one shows the boot
# screen (it lasts three seconds from the first frame); false after 30 s, with the last
# picture kept as FILE.png.
shot_boot() {
    local end=$((SECONDS + 30)) verdict=
    while [ $SECONDS -lt $end ]; do
        kill -0 "$QV_PID" 2>/dev/null || fail "the program ended while waiting for its boot screen"
        if qv_shot "$1" "$2" 2>/dev/null; then
            verdict=$(python3 "$here/boot_pixels.py" "$2") && return 0
        fi
    done
    echo "last picture: $verdict" >&2
    /usr/bin/convert "$2" "$2.png" 2>/dev/null
    return 1
}

# The Linux program's boot screen, the reference.
qv_start "$linux"
qv_answer "$QV_CAPTION" Escape
win=$(qv_window) || exit 1
shot_boot "$win" "$work/linux.ppm" || { cp "$work/linux.ppm.png" /tmp/qv-wine-e2e-linux.png; fail "no boot screen from the Linux program (last picture: /tmp/qv-wine-e2e-linux.png)"; }
qv_press Escape
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "the Linux program ended with $QV_CODE"

# start_windows LOG: starts the Windows program (with the sound latency Wine's driver can
# hold), checks its question's caption and answers No; its pid in QV_PID.
start_windows() {
    local box
    (cd "$(dirname "$exe")" && PULSE_LATENCY_MSEC=$QV_WINE_PULSE_LATENCY_MSEC exec timeout -s KILL 300 \
        "$QV_WINE" "$(basename "$exe")") >"$1" 2>&1 &
    QV_PID=$!
    QV_PIDS+=("$QV_PID")
    box=$(qv_box "$QV_CAPTION") || exit 1
    [ "$(xdotool getwindowname "$box")" = "$QV_CAPTION" ] || fail "the question's caption is '$(xdotool getwindowname "$box")'"
    qv_wine_focus "$box" || fail "the question box does not take the keyboard focus"
    # Escape on a Yes/No box is its cancel answer under Wine, which the program takes as No.
    xdotool key Escape
    for _ in $(seq 1 100); do
        xwininfo -id "$box" 2>/dev/null | grep -q IsViewable || break
        sleep 0.2
    done
    xwininfo -id "$box" 2>/dev/null | grep -q IsViewable && fail "the question box did not take Escape"
}

# The Windows program.
QV_WORK=$work
start_windows "$work/wine.log"

# The window: Wine draws its frame itself (there is no window manager) and puts the GL
# surface in a child window, whose size is the client area.
win=$(qv_window) || exit 1
client=$(qv_wine_client "$win")
[ -n "$client" ] || fail "the window has no client surface"
read -r _ _ w h < <(qv_geometry "$client")
[ "$w x $h" = "640 x 480" ] || fail "the client area is $w x $h, expected 640 x 480"
echo "window: client area $w x $h"

shot_boot "$client" "$work/wine.ppm" || { cp "$work/wine.ppm.png" /tmp/qv-wine-e2e-wine.png; fail "no boot screen from the Windows program (last picture: /tmp/qv-wine-e2e-wine.png)"; }
python3 "$here/boot_pixels.py" "$work/wine.ppm" "$work/linux.ppm" ||
    { /usr/bin/convert "$work/wine.ppm" /tmp/qv-wine-boot.png; fail "the boot screen differs from Linux's (/tmp/qv-wine-boot.png)"; }
# The window's icon (read after the boot screen, which lasts only three seconds) is the
# program's own, not Wine's stand-in for one that does not load.
python3 "$here/window_icon.py" "$win" "$here/../../resources/icon_32.png" || fail "the window's icon is not the program's"

# About 12 s of music at the sink (sound_match.py wants the listener 8 s into the tune), as the
# recording shows it: from its first sound on (the null sink's monitor is silent until then).
music_at_sink() {
    /usr/bin/python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); d = d[: len(d) - len(d) % 4]
print("%.1f" % ((len(d) - (len(d) - len(d.lstrip(b"\0"))) // 4 * 4) / 4 / 44100))' "$1"
}
end=$((SECONDS + 90))
while :; do
    heard=$(music_at_sink "$work/sink.raw") || heard=0
    awk -v s="$heard" 'BEGIN { exit !(s >= 12) }' && break
    kill -0 "$QV_PID" 2>/dev/null || fail "the program ended by itself after $heard s of music: $(tail -5 "$work/wine.log")"
    [ $SECONDS -lt $end ] || fail "the sink got $heard s of music within 90 s, expected 12 s"
    sleep 0.5
done
echo "sink: $heard s of music"
kill -0 "$QV_PID" 2>/dev/null || fail "the program ended by itself: $(tail -5 "$work/wine.log")"
qv_wine_focus "$win" || fail "the window does not take the keyboard focus"
xdotool keydown Escape
sleep 0.3
xdotool keyup Escape
qv_wait_exit
[ "$QV_CODE" = 27 ] || fail "Escape ended the program with $QV_CODE, expected 27"
echo "Escape: exit code 27"
sleep 0.5
qv_record_stop

# Once more, ended as a person closes a window from the keyboard: Alt+F4 is the system's, not
# the F4 hot key, and the program ends with 0.
start_windows "$work/wine-close.log"
win=$(qv_window) || exit 1
qv_wine_focus "$win" || fail "the second window does not take the keyboard focus"
xdotool key alt+F4
qv_wait_exit
[ "$QV_CODE" = 0 ] || fail "Alt+F4 ended the program with $QV_CODE, expected 0"
echo "Alt+F4: exit code 0"

"$xmrender" --seconds 30 "$module" "$work/render.wav" >/dev/null || fail "xmrender could not render $module"
# Debian's own Python, which has numpy from the packages setup.sh installs.
/usr/bin/python3 "$here/sound_match.py" "$work/sink.raw" "$work/render.wav" || fail "the sound at the sink is not the tune"
echo "wine e2e: ok"
